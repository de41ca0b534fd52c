import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LiveEvent } from '@marn/contract';
import { onSessionExpired } from './api';
import { blockEnds, eventOf, openEventStream, parseBlock, retryDelay, takeEvents } from './events';
import { getState, resetState, subscribe, update } from './store';
import { fakeCloud, json, type FakeCloud } from './test-cloud';

const bytes = (text: string) => new TextEncoder().encode(text);

describe('block parser', () => {
  it.each([
    ['two data lines', 'event: marn\ndata: {"type":\ndata: "x"}', { name: 'marn', data: '{"type":\n"x"}' }],
    ['one event and one data line', 'event: marn\ndata: {"type":"x"}', { name: 'marn', data: '{"type":"x"}' }],
    ['an id after the data', 'event: marn\ndata: {}\nid: 7', { name: 'marn', data: '{}' }],
    ['an empty data line', 'event: marn\ndata: ', { name: 'marn', data: '' }],
    ['comments, ids and retry hints', ': ping\nid: 7\nretry: 100\nevent: marn\ndata: {}', { name: 'marn', data: '{}' }],
    ['the first event line wins', 'event: other\nevent: marn\ndata: 1', { name: 'other', data: '1' }],
    ['no event line', 'data: {}', { name: '', data: '{}' }],
    ['prefixes without their space', 'event:marn\ndata:{}', { name: '', data: '' }],
  ])('%s', (_name, block, expected) => {
    expect(parseBlock(block)).toEqual(expected);
  });

  it.each([
    ['a marn event', 'event: marn\ndata: {"type":"refresh"}', { type: 'refresh' }],
    ['another name', 'event: ping\ndata: {"type":"refresh"}', null],
    ['no data', 'event: marn', null],
    ['data that is no event', 'event: marn\ndata: 1', null],
    ['an object without a type', 'event: marn\ndata: {"id":"m1"}', null],
    ['a type that is no text', 'event: marn\ndata: {"type":7}', null],
  ])('%s', (_name, block, expected) => {
    expect(eventOf(block)).toEqual(expected);
  });

  it.each([
    ['one block and an unfinished one', 'a\n\nb', [1]],
    ['blank lines in a row: an empty block between', 'a\n\n\n\nb\n\n', [1, 3, 6]],
    ['a line feed at the very end, which may start a blank line', 'a\n\nb\n', [1]],
    ['nothing', '', []],
  ])('finds where blocks end: %s', (_name, text, expected) => {
    expect(blockEnds(bytes(text))).toEqual(expected);
  });

  it('applies the events of one piece of text as one change of the store, past a malformed one, and keeps the unfinished rest', () => {
    resetState();
    let told = 0;
    subscribe(() => told++);
    const rest = takeEvents(
      bytes('event: marn\ndata: {"type":"a"}\n\nevent: marn\ndata: {broken\n\nevent: marn\ndata: {"type":"b","t":"ü"}\n\nevent: ma'),
      (e) => update((s) => ({ me: s.me + e.type })),
    );
    expect([new TextDecoder().decode(rest), getState().me, told]).toEqual(['event: ma', 'ab', 1]);
  });

  it('does not hand over the output lines of a read that as many later lines of the same computer push out of its terminal', () => {
    const output = (computerId: string, data: string) => ({ type: 'computer.output', computerId, jobId: 'j', stream: 'out', data });
    const block = (event: object) => `event: marn\ndata: ${JSON.stringify(event)}\n\n`;
    const sent: object[] = [
      // Written in another order than the cloud writes it: parsed as any other event.
      { data: 'other order', stream: 'out', jobId: 'j', computerId: 'pc1', type: 'computer.output' },
      ...Array.from({ length: 10 }, (_, i) => output('pc2', `pc2 ${i}`)),
      ...Array.from({ length: 1000 }, (_, i) =>
        i % 100 === 50 ? [{ type: 'bot.status', botId: `b${i}`, status: 'working' }, output('pc1', `pc1 ${i}`)] : [output('pc1', `pc1 ${i}`)],
      ).flat(),
    ];
    const got: LiveEvent[] = [];
    takeEvents(bytes(sent.map(block).join('')), (e) => got.push(e));
    const kept = sent.filter((e) => !('data' in e) || e.data === 'other order' || String(e.data).startsWith('pc2') || Number(String(e.data).slice(4)) >= 600);
    expect(got).toEqual(kept);
    expect(got.filter((e) => e.type === 'computer.output' && e.computerId === 'pc1')).toHaveLength(401);
  });

  it('waits 1, 2, 4, 8 s and then 15 s', () => {
    expect([1, 2, 3, 4, 5, 6, 20].map(retryDelay)).toEqual([1000, 2000, 4000, 8000, 15000, 15000, 15000]);
  });
});

describe('stream loop', () => {
  let cloud: FakeCloud;
  let stop: () => void = () => {};
  const events: LiveEvent[] = [];
  const links: boolean[] = [];
  const reconnected = vi.fn();

  function open(onEvent: (e: LiveEvent) => void = (e) => events.push(e)) {
    stop = openEventStream({ onEvent, onReconnected: reconnected, onConnection: (up) => links.push(up) });
  }

  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
    events.length = 0;
    links.length = 0;
    reconnected.mockReset();
    cloud = fakeCloud();
    vi.stubGlobal('fetch', cloud.fetch);
  });
  afterEach(() => {
    stop();
    Reflect.deleteProperty(document, 'visibilityState');
    onSessionExpired(() => {});
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('sends the identity headers, an empty bearer when signed out', async () => {
    localStorage.setItem('marn.workspace', 'w1');
    open();
    await vi.advanceTimersByTimeAsync(0);
    expect(cloud.fetch.mock.calls[0][1]?.headers).toEqual({ authorization: 'Bearer ', 'x-marn-workspace': 'w1' });
  });

  it('delivers events split over pieces, drops malformed ones and goes on', async () => {
    open();
    await vi.advanceTimersByTimeAsync(0);
    cloud.push('event: marn\ndata: {"type":"a"}\n\nevent: marn\nda');
    cloud.push('ta: {"type":"b"}\n\nevent: marn\ndata: {broken\n\n: keep-alive\n\n');
    cloud.push('event: marn\ndata: {"type":"c","t":"ü"}\n\n');
    // Larger than what the reader holds at first, and in two pieces.
    const long = 'x'.repeat(150_000);
    cloud.push(`event: marn\ndata: {"type":"d","t":"${long.slice(0, 100_000)}`);
    cloud.push(`${long.slice(100_000)}"}\n\n`);
    await vi.advanceTimersByTimeAsync(20);
    expect(events).toEqual([{ type: 'a' }, { type: 'b' }, { type: 'c', t: 'ü' }, { type: 'd', t: long }]);
    expect(links).toEqual([true]);
  });

  it('hands over a read after a quiet spell at once, and what comes close behind it together, up to the end of the stream', async () => {
    const start = Date.now();
    const when: Record<string, number> = {};
    open((e) => (when[e.type] = Date.now() - start));
    await vi.advanceTimersByTimeAsync(0);
    const block = (type: string) => `event: marn\ndata: {"type":"${type}"}\n\n`;
    cloud.push(block('a'));
    await vi.advanceTimersByTimeAsync(5);
    cloud.push(block('b'));
    await vi.advanceTimersByTimeAsync(5);
    cloud.push(block('c'));
    await vi.advanceTimersByTimeAsync(100);
    cloud.push(block('d'));
    await vi.advanceTimersByTimeAsync(1);
    cloud.push(block('e'));
    cloud.close();
    await vi.advanceTimersByTimeAsync(20);
    expect(when).toEqual({ a: 0, b: 16, c: 16, d: 110, e: 126 });
  });

  it('reads on at once after a step that found the stream backed up', async () => {
    const start = Date.now();
    const when: Record<string, number> = {};
    open((e) => (when[e.type] = Date.now() - start));
    await vi.advanceTimersByTimeAsync(0);
    const block = (type: string, fill = '') => `event: marn\ndata: {"type":"${type}","fill":"${fill}"}\n\n`;
    cloud.push(block('small'));
    await vi.advanceTimersByTimeAsync(20);
    cloud.push(block('large', 'x'.repeat(1024 * 1024)));
    await vi.advanceTimersByTimeAsync(1);
    cloud.push(block('next'));
    await vi.advanceTimersByTimeAsync(20);
    expect(when).toEqual({ small: 0, large: 20, next: 21 });
  });

  it('hands over every read at once while the page is hidden, where timers may wait for minutes', async () => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    open();
    await vi.advanceTimersByTimeAsync(0);
    cloud.push('event: marn\ndata: {"type":"a"}\n\n');
    await vi.advanceTimersByTimeAsync(0);
    cloud.push('event: marn\ndata: {"type":"b"}\n\n');
    await vi.advanceTimersByTimeAsync(0);
    expect(events).toEqual([{ type: 'a' }, { type: 'b' }]);
  });

  it('backs off 1, 2, 4, 8, 15, 15 s, and a success resets it with one reconnection', async () => {
    const opened: number[] = [];
    let failing = true;
    cloud.on('GET', '/api/events', () => {
      opened.push(Date.now());
      return failing ? json({}, 503) : new Response(new ReadableStream());
    });
    const start = Date.now();
    open();
    await vi.advanceTimersByTimeAsync(1000 + 2000 + 4000 + 8000 + 15000 + 15000);
    expect(opened.map((t) => t - start)).toEqual([0, 1000, 3000, 7000, 15000, 30000, 45000]);
    expect(reconnected).not.toHaveBeenCalled();
    failing = false;
    await vi.advanceTimersByTimeAsync(15000);
    expect(reconnected).toHaveBeenCalledTimes(1);
    expect(links.slice(-2)).toEqual([false, true]);
  });

  it('reopens a cleanly closed stream after 1 s and asks for a reconnection; the first open asks for none', async () => {
    open();
    await vi.advanceTimersByTimeAsync(0);
    expect(reconnected).not.toHaveBeenCalled();
    cloud.close();
    await vi.advanceTimersByTimeAsync(999);
    expect(links).toEqual([true, false]);
    await vi.advanceTimersByTimeAsync(1);
    expect(links).toEqual([true, false, true]);
    expect(reconnected).toHaveBeenCalledTimes(1);
  });

  it('ends for good on a 401, removing the session', async () => {
    localStorage.setItem('marn.session', 'tok');
    const expired = vi.fn();
    onSessionExpired(expired);
    cloud.on('GET', '/api/events', () => json({}, 401));
    open();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(cloud.fetch).toHaveBeenCalledTimes(1);
    expect(expired).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem('marn.session')).toBeNull();
    expect(links).toEqual([]);
  });

  it('on a 401 for a session replaced meanwhile, opens again at once with the new one', async () => {
    localStorage.setItem('marn.session', 'old');
    const expired = vi.fn();
    onSessionExpired(expired);
    const tokens: string[] = [];
    cloud.on('GET', '/api/events', (init) => {
      tokens.push((init.headers as Record<string, string>).authorization);
      if (tokens.length > 1) return new Response(new ReadableStream());
      localStorage.setItem('marn.session', 'new');
      return json({}, 401);
    });
    open();
    await vi.advanceTimersByTimeAsync(0);
    expect(tokens).toEqual(['Bearer old', 'Bearer new']);
    expect(expired).not.toHaveBeenCalled();
    expect(links).toEqual([true]);
  });

  it('stops at once, also while waiting to retry', async () => {
    cloud.on('GET', '/api/events', () => Promise.reject(new TypeError('offline')));
    open();
    await vi.advanceTimersByTimeAsync(0);
    stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(cloud.fetch).toHaveBeenCalledTimes(1);
    expect(links).toEqual([false]);
  });
});
