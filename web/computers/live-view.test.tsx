import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { options } from 'preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { takeEvents } from '../core/events';
import { applyEvent } from '../core/live';
import { withStatusText } from '../core/records';
import { getState, resetState, subscribe, update } from '../core/store';
import { fakeCloud, json, type FakeCloud } from '../core/test-cloud';
import { bot } from '../core/test-fixtures';
import { hideToast } from '../core/toast';
import type { BrowserState, TerminalLine } from '../core/types';
import { displayAddress, openingAddress, pagePoint } from './address';
import { ComputerPanel, LiveComputerView } from './live-view';
import { redactionPieces, TerminalView } from './terminal-view';
import { computer } from './test-records';

describe('address rules', () => {
  it.each([
    ['example.org', 'https://example.org'],
    ['  example.org/a b ', 'https://example.org/a b'],
    ['http://example.org', 'http://example.org'],
    ['HTTPS://Example.org', 'HTTPS://Example.org'],
    ['ftp://files.example.org', 'ftp://files.example.org'],
    ['git+ssh://host/repo', 'git+ssh://host/repo'],
    ['localhost:8080', 'https://localhost:8080'],
  ])('%j opens %j', (typed, url) => {
    expect(openingAddress(typed)).toBe(url);
  });

  it.each([
    ['https://www.example.org/', 'example.org'],
    ['http://example.org/path/', 'example.org/path'],
    ['https://wwwx.example.org', 'wwwx.example.org'],
    ['about:blank', 'about:blank'],
    ['', ''],
  ])('%j reads %j', (url, shown) => {
    expect(displayAddress(url)).toBe(shown);
  });

  it.each([
    [0, 0, { x: 0, y: 0 }],
    [1, 1, { x: 1279, y: 799 }],
    [0.9996, 0.9995, { x: 1279, y: 799 }],
    [-0.01, 1.2, { x: 0, y: 799 }],
    [0.5, 0.25, { x: 640, y: 200 }],
  ])('a click at %f, %f reaches %j', (fx, fy, point) => {
    expect(pagePoint(fx, fy)).toEqual(point);
  });
});

describe('redaction markers', () => {
  const marked = (data: string) =>
    redactionPieces(data)
      .filter((piece) => piece.marker)
      .map((piece) => piece.text);
  it.each([
    ['token=[TRESOR:GITHUB_TOKEN] ok', ['[TRESOR:GITHUB_TOKEN]']],
    ['[TRESOR:A1][TRESOR:B_2]', ['[TRESOR:A1]', '[TRESOR:B_2]']],
    [`[TRESOR:A${'B'.repeat(63)}]`, [`[TRESOR:A${'B'.repeat(63)}]`]],
    [`[TRESOR:A${'B'.repeat(64)}]`, []],
    ['[TRESOR:A]', []],
    ['[TRESOR:Github]', []],
    ['[TRESOR:1ABC]', []],
    ['[tresor:ABC]', []],
  ])('%j', (data, markers) => {
    expect(marked(data)).toEqual(markers);
    expect(
      redactionPieces(data)
        .map((piece) => piece.text)
        .join(''),
    ).toBe(data);
  });
});

let cloud: FakeCloud;
/** A decoded picture, named by the bytes it was decoded from. */
interface TestBitmap {
  name: string;
  width: number;
  height: number;
  close: () => void;
}
/** Every picture decoded, by name, and the names of the pictures drawn, in order. */
let bitmaps: Map<string, TestBitmap>;
let drawn: string[];
const decodedAs = (name: string): TestBitmap => {
  const bitmap = { name, width: 1280, height: 800, close: vi.fn() };
  bitmaps.set(name, bitmap);
  return bitmap;
};
const toastText = () => (getState().toast?.text as { en: string } | undefined)?.en;
const frame = (at: number, fields = {}) => ({ url: 'https://www.example.org/', title: '', at, by: { kind: 'bot' as const, id: 'b1' }, ...fields });
const stateWith = (fields: Partial<BrowserState> = {}) => ({ frame: null, control: null, maySteer: true, available: true, ...fields });

beforeEach(() => {
  cloud = fakeCloud();
  vi.stubGlobal('fetch', cloud.fetch);
  bitmaps = new Map();
  drawn = [];
  vi.stubGlobal('createImageBitmap', async (blob: Blob) => decodedAs(await blob.text()));
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
    () => ({ drawImage: (bitmap: TestBitmap) => drawn.push(bitmap.name) }) as unknown as CanvasRenderingContext2D,
  );
  cloud.on('GET', '/api/computers/pc1/browser/frame', () => new Response(new Blob(['jpeg']), { headers: { 'content-type': 'image/jpeg' } }));
  resetState({
    lang: 'en',
    me: 'p1',
    computers: [computer('pc1', { name: 'Office PC', status: 'online', host: { de: 'büro', en: 'office' }, os: 'Debian 12' })],
    bots: [withStatusText(bot('b1', { name: 'Nova' }))],
    people: [{ id: 'p2', name: 'Grace Hopper', email: '', initials: 'GH', role: 'admin' }],
  });
});
afterEach(() => {
  cleanup();
  hideToast();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the terminal', () => {
  const lines: TerminalLine[] = [
    { jobId: 'j1', stream: 'cmd', data: 'echo hi  ' },
    { jobId: 'j1', stream: 'out', data: 'hi [TRESOR:API_KEY]' },
    { jobId: 'j1', stream: 'err', data: 'warn' },
    { jobId: 'j2', stream: 'cmd', data: 'ls' },
  ];

  it('shows each line on its own, commands after "$ " with an empty line before a later one, markers as chips, and clears', () => {
    cloud.on('GET', '/api/computers/pc1/browser', () => json(stateWith()));
    update(() => ({ terminal: { pc1: lines } }));
    render(<LiveComputerView computerId="pc1" />);
    const box = screen.getByRole('log', { name: 'Terminal of Office PC' });
    expect(box.textContent).toBe('$ echo hi\nhi [TRESOR:API_KEY]\nwarn\n\n$ ls\n');
    expect(box.querySelector('.marker-chip')?.textContent).toBe('[TRESOR:API_KEY]');
    expect(box.querySelector('.term-err')?.textContent).toBe('warn\n');
    expect(screen.getByText('office · Debian 12')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Clear output' }));
    expect(getState().terminal.pc1).toEqual([]);
    expect(screen.getByText('Ready. What your bots run on this computer appears here live.')).toBeTruthy();
  });

  it('takes a read of 5,000 output lines as one store change, and draws reads that come within a frame once', async () => {
    cloud.on('GET', '/api/computers/pc1/browser', () => json(stateWith()));
    render(<LiveComputerView computerId="pc1" />);
    const box = screen.getByRole('log', { name: 'Terminal of Office PC' });
    const read = (from: number) =>
      Array.from({ length: 5000 }, (_, i) => {
        const event = { type: 'computer.output', computerId: 'pc1', jobId: 'j', stream: 'out', data: `line ${from + i}` };
        return `event: marn\ndata: ${JSON.stringify(event)}\n\n`;
      }).join('');
    const changes = vi.fn();
    subscribe(changes);
    let draws = 0;
    const diffed = options.diffed;
    options.diffed = (vnode) => {
      if (vnode.type === TerminalView) draws++;
      diffed?.(vnode);
    };
    try {
      // Three network reads, each its own task, before the next frame.
      for (const from of [0, 5000, 10000]) act(() => void takeEvents(new TextEncoder().encode(read(from)), (e) => applyEvent(e, () => {})));
      expect([changes.mock.calls.length, draws]).toEqual([3, 1]);
      expect(box.textContent?.endsWith('line 4999\n')).toBe(true);
      await act(() => new Promise<void>((frame) => requestAnimationFrame(() => frame())));
      expect(draws).toBe(2);
      expect(getState().terminal.pc1).toHaveLength(400);
      expect(box.textContent).toBe(Array.from({ length: 400 }, (_, i) => `line ${14600 + i}\n`).join(''));
    } finally {
      options.diffed = diffed;
    }
  });
  it('keeps the drawn lines that stay when new ones push the oldest out; a command that becomes the first line loses its empty line', async () => {
    cloud.on('GET', '/api/computers/pc1/browser', () => json(stateWith()));
    const out = (from: number, n: number): TerminalLine[] => Array.from({ length: n }, (_, i) => ({ jobId: 'j', stream: 'out', data: `line ${from + i}` }));
    const frame = () => act(() => new Promise<void>((drawn) => requestAnimationFrame(() => drawn())));
    update(() => ({ terminal: { pc1: [{ jobId: 'j', stream: 'out', data: 'before' }, { jobId: 'j', stream: 'cmd', data: 'make' }, ...out(0, 398)] } }));
    render(<LiveComputerView computerId="pc1" />);
    const box = screen.getByRole('log', { name: 'Terminal of Office PC' });
    const shown = (text: string) => [...box.querySelectorAll('*'), box].flatMap((el) => [...el.childNodes]).find((node) => node.nodeValue === text);
    const kept = shown('line 200\n');
    act(
      () =>
        void takeEvents(
          new TextEncoder().encode(
            `event: marn\ndata: ${JSON.stringify({ type: 'computer.output', computerId: 'pc1', jobId: 'j', stream: 'out', data: 'line 398' })}\n\n`,
          ),
          (e) => applyEvent(e, () => {}),
        ),
    );
    await frame();
    expect(box.textContent).toBe(
      `$ make\n${out(0, 399)
        .map((line) => `${line.data}\n`)
        .join('')}`,
    );
    expect([kept?.isConnected, kept?.nodeValue]).toEqual([true, 'line 200\n']);
  });
});

describe('the browser', () => {
  it('shows the terminal first and switches to the browser with the first picture, unless the person chose', async () => {
    cloud.on('GET', '/api/computers/pc1/browser', () => json(stateWith()));
    render(<LiveComputerView computerId="pc1" />);
    await vi.waitFor(() => expect(getState().browser.pc1).toBeTruthy());
    expect(screen.getByRole('radio', { name: 'Terminal' }).getAttribute('aria-checked')).toBe('true');
    act(() => update((s) => ({ browser: { pc1: { ...s.browser.pc1, frame: frame(1) } } })));
    expect(screen.getByRole('radio', { name: 'Browser' }).getAttribute('aria-checked')).toBe('true');
    expect(await screen.findByRole('img', { name: "The page in the computer's browser" })).toBeTruthy();
    expect(screen.getByText('Nova · example.org')).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: 'Terminal' }));
    act(() => update((s) => ({ browser: { pc1: { ...s.browser.pc1, frame: frame(2) } } })));
    expect(screen.getByRole('radio', { name: 'Terminal' }).getAttribute('aria-checked')).toBe('true');
  });

  /** The view reads frame 1's picture, then frame 2 is announced; answers the two reads, not yet answered. */
  async function readsOfTwoFrames() {
    const arrivals: ((r: Response) => void)[] = [];
    cloud.on('GET', '/api/computers/pc1/browser', () => json(stateWith({ frame: frame(1) })));
    cloud.on('GET', '/api/computers/pc1/browser/frame', () => new Promise((resolve) => arrivals.push(resolve)));
    render(<LiveComputerView computerId="pc1" />);
    await vi.waitFor(() => expect(arrivals).toHaveLength(1));
    act(() => update((s) => ({ browser: { pc1: { ...s.browser.pc1, frame: frame(2) } } })));
    await vi.waitFor(() => expect(arrivals).toHaveLength(2));
    return arrivals;
  }
  const shownPicture = () => {
    screen.getByRole('img');
    return drawn.at(-1);
  };

  it('releases a picture that arrives after a later read was shown, and the shown one when the view goes', async () => {
    const arrivals = await readsOfTwoFrames();
    arrivals[1](new Response(new Blob(['2'])));
    await vi.waitFor(() => expect(shownPicture()).toBe('2'));
    arrivals[0](new Response(new Blob(['1'])));
    await vi.waitFor(() => expect(bitmaps.get('1')?.close).toHaveBeenCalled());
    expect(drawn).toEqual(['2']);
    expect(bitmaps.get('2')?.close).not.toHaveBeenCalled();
    cleanup();
    expect(bitmaps.get('2')?.close).toHaveBeenCalled();
  });

  it('shows a picture once it is decoded, and one that cannot be decoded not at all', async () => {
    const decodes: { name: string; settle: (ok: boolean) => void }[] = [];
    vi.stubGlobal(
      'createImageBitmap',
      async (blob: Blob) =>
        new Promise((resolve, reject) => {
          void blob.text().then((name) => decodes.push({ name, settle: (ok) => (ok ? resolve(decodedAs(name)) : reject(new Error('broken'))) }));
        }),
    );
    const arrivals = await readsOfTwoFrames();
    arrivals[0](new Response(new Blob(['1'])));
    await vi.waitFor(() => expect(decodes.map((d) => d.name)).toEqual(['1']));
    expect(screen.queryByRole('img')).toBeNull();
    await act(() => decodes[0].settle(true));
    await vi.waitFor(() => expect(shownPicture()).toBe('1'));
    arrivals[1](new Response(new Blob(['not a picture'])));
    await vi.waitFor(() => expect(decodes).toHaveLength(2));
    await act(() => decodes[1].settle(false));
    expect(drawn).toEqual(['1']);
    expect(bitmaps.get('1')?.close).not.toHaveBeenCalled();
  });

  it('shows a picture that arrives while a newer frame is announced, then the newer one', async () => {
    const arrivals = await readsOfTwoFrames();
    arrivals[0](new Response(new Blob(['1'])));
    await vi.waitFor(() => expect(shownPicture()).toBe('1'));
    arrivals[1](new Response(new Blob(['2'])));
    await vi.waitFor(() => expect(shownPicture()).toBe('2'));
    await vi.waitFor(() => expect(bitmaps.get('1')?.close).toHaveBeenCalled());
  });

  it('decodes the shown picture again, without reading it again, once the view grows wider than it', async () => {
    const resized: (() => void)[] = [];
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback: () => void) {
          resized.push(callback);
        }
        observe() {}
        disconnect() {}
      },
    );
    const decodes: TestBitmap[] = [];
    vi.stubGlobal('createImageBitmap', async (blob: Blob) => {
      const bitmap = { ...decodedAs(await blob.text()), width: decodes.length === 0 ? 320 : 640 };
      decodes.push(bitmap);
      return bitmap;
    });
    let reads = 0;
    cloud.on('GET', '/api/computers/pc1/browser', () => json(stateWith({ frame: frame(1) })));
    cloud.on('GET', '/api/computers/pc1/browser/frame', () => {
      reads += 1;
      return new Response(new Blob(['page']));
    });
    render(<LiveComputerView computerId="pc1" />);
    await vi.waitFor(() => expect(drawn).toEqual(['page']));
    Object.defineProperty(document.querySelector('.browser-picture'), 'clientWidth', { value: 640 });
    act(() => {
      for (const callback of resized) callback();
    });
    await vi.waitFor(() => expect(drawn).toEqual(['page', 'page']));
    expect(decodes.map((bitmap) => bitmap.width)).toEqual([320, 640]);
    expect(reads).toBe(1);
    await vi.waitFor(() => expect(decodes[0].close).toHaveBeenCalled());
  });

  it('take control while someone else holds it: the toast, then who is steering', async () => {
    let held = false;
    cloud.on('GET', '/api/computers/pc1/browser', () => json(stateWith({ frame: frame(1), control: held ? { accountId: 'p2', name: 'Grace Hopper' } : null })));
    cloud.on('POST', '/api/computers/pc1/browser/control', () => {
      held = true;
      return json({ error: 'in_control', message: 'Grace is steering.' }, 409);
    });
    render(<LiveComputerView computerId="pc1" />);
    fireEvent.click(await screen.findByRole('button', { name: 'Take control' }));
    await vi.waitFor(() => expect(toastText()).toBe('Someone else is steering the browser right now.'));
    expect(await screen.findByText('Grace is steering the browser right now. The bots wait until then.')).toBeTruthy();
  });

  it('steers: clicks map to the page, typing keeps the text as is, and an ended hold returns to the take-over button', async () => {
    const mine = stateWith({ frame: frame(1, { title: 'Example' }), control: { accountId: 'p1', name: 'Ada' } });
    const acts: unknown[] = [];
    let ended = false;
    cloud.on('GET', '/api/computers/pc1/browser', () => json(ended ? stateWith({ frame: frame(1) }) : mine));
    cloud.on('POST', '/api/computers/pc1/browser/act', (init) => {
      acts.push(JSON.parse(String(init.body)));
      return ended ? json({ error: 'not_in_control', message: 'ended' }, 409) : json(mine);
    });
    render(<LiveComputerView computerId="pc1" />);
    const field = (await screen.findByRole('textbox', { name: 'Address' })) as HTMLInputElement;
    await vi.waitFor(() => expect(field.value).toBe('https://www.example.org/'));

    const picture = document.querySelector('.browser-picture') as HTMLElement;
    picture.getBoundingClientRect = () => ({ left: 10, top: 20, width: 640, height: 400, right: 650, bottom: 420, x: 10, y: 20, toJSON() {} });
    fireEvent.click(picture, { clientX: 650, clientY: 420 });
    expect(screen.getByText('Loading')).toBeTruthy();
    // Busy: a second click is ignored.
    fireEvent.click(picture, { clientX: 10, clientY: 20 });
    await vi.waitFor(() => expect(screen.queryByText('Loading')).toBeNull());
    fireEvent.click(picture, { clientX: 10, clientY: 20 });
    await vi.waitFor(() => expect(acts).toHaveLength(2));
    expect(acts).toEqual([
      { action: 'click', x: 1279, y: 799 },
      { action: 'click', x: 0, y: 0 },
    ]);
    expect(document.querySelector('.click-mark')).toBeTruthy();
    await vi.waitFor(() => expect(screen.queryByText('Loading')).toBeNull());

    const text = screen.getByPlaceholderText('Text for the page') as HTMLInputElement;
    expect(text.type).toBe('password');
    fireEvent.click(screen.getByRole('button', { name: 'Show the text' }));
    expect(text.type).toBe('text');
    expect(screen.getByRole('button', { name: 'Hide the text' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.input(text, { target: { value: ' secret ' } });
    expect((screen.getByRole('button', { name: 'Type' }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.submit(text.form!);
    await vi.waitFor(() => expect(text.value).toBe(''));
    expect(acts.at(-1)).toEqual({ action: 'type', text: ' secret ' });

    fireEvent.input(field, { target: { value: 'example.com ' } });
    fireEvent.submit(field.form!);
    await vi.waitFor(() => expect(acts.at(-1)).toEqual({ action: 'open', url: 'https://example.com' }));

    ended = true;
    await vi.waitFor(() => expect((screen.getByRole('button', { name: 'Scroll down' }) as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(screen.getByRole('button', { name: 'Scroll down' }));
    await vi.waitFor(() => expect(toastText()).toBe('Your turn ran out. Take the browser over again.'));
    expect(await screen.findByRole('button', { name: 'Take control' })).toBeTruthy();
    expect(acts.at(-1)).toEqual({ action: 'scroll', dy: 600 });
  });

  it('tells a person without rights who may take over; offline texts without a picture', async () => {
    cloud.on('GET', '/api/computers/pc1/browser', () => json(stateWith({ maySteer: false })));
    update((s) => ({ computers: [{ ...s.computers[0], status: 'offline' }] }));
    render(<LiveComputerView computerId="pc1" />);
    fireEvent.click(screen.getByRole('radio', { name: 'Browser' }));
    expect(await screen.findByText('The person who connected the computer, or an admin, can take over the browser.')).toBeTruthy();
    expect(screen.getByText('No page open yet')).toBeTruthy();
    expect(screen.getByText('The computer is offline. Once its runner runs, you see here what the bots see in the browser.')).toBeTruthy();
  });
});

describe('the computer panel', () => {
  it('offers to assign a computer when the bot has none', () => {
    render(<ComputerPanel botId="b1" />);
    expect(screen.getByText('No computer yet')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Assign a computer' }).getAttribute('href')).toBe('/bots/b1#computer');
  });
});
