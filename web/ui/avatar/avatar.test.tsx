import { cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { BotAvatar, PersonAvatar, statusColor } from './avatar';

afterEach(cleanup);

const nova = (status: string) => ({ shape: 'blob', color: '#6f95ff', name: 'Nova', status });

function draw(status: string, extra: { rings?: boolean; look?: -1 | 0 | 1 } = {}) {
  const { container } = render(<BotAvatar bot={nova(status)} size={40} {...extra} />);
  const eyes = [...container.querySelectorAll('ellipse')].map((e) => [Number(e.getAttribute('cx')), Number(e.getAttribute('cy'))]);
  const rings = [...container.querySelectorAll<HTMLElement>('.bot-ring')];
  return { container, eyes, rings };
}

describe('BotAvatar', () => {
  it('is one image named after the bot', () => {
    const { container } = render(<BotAvatar bot={nova('idle')} title="Nova, bereit" />);
    const image = container.querySelector('[role="img"]');
    expect(image?.getAttribute('aria-label')).toBe('Nova, bereit');
    expect((image as HTMLElement).style.width).toBe('32px');
  });

  it.each([
    ['idle', undefined, [40, 48]],
    ['working', undefined, [44, 48]],
    ['waiting', undefined, [40, 44]],
    ['working', -1, [35, 48]],
    ['live', 1, [45, 48]],
  ] as const)('%s with look %s puts the left eye at %o', (status, look, left) => {
    const { eyes } = draw(status, { look });
    expect(eyes).toEqual([left, [left[0] + 22, left[1]]]);
  });

  it.each([
    ['live', 3, 1.8],
    ['working', 2, 3],
    ['waiting', 1, 3.6],
    ['idle', 0, 0],
  ])('%s shows %i rings with a %s s cycle', (status, count, cycle) => {
    const { rings } = draw(status, { rings: true });
    expect(rings).toHaveLength(count);
    rings.forEach((ring, i) => {
      expect(ring.style.width).toBe('54px');
      expect(ring.style.animationDuration).toBe(`${cycle}s`);
      expect(parseFloat(ring.style.animationDelay)).toBeCloseTo((-i / count) * cycle);
      expect(Number(ring.style.getPropertyValue('--still-scale'))).toBeCloseTo(1 + 0.28 * i);
      expect(Number(ring.style.getPropertyValue('--still-opacity'))).toBeCloseTo(0.5 - 0.14 * i);
    });
  });

  it('draws rings only when asked, in the ring colour when live and the bot colour otherwise', () => {
    expect(draw('live').rings).toHaveLength(0);
    const live = draw('live', { rings: true }).container.querySelector<HTMLElement>('.bot-rings');
    const working = draw('working', { rings: true }).container.querySelector<HTMLElement>('.bot-rings');
    expect([live?.style.color, live?.style.opacity]).toEqual(['var(--ring)', '1']);
    expect([working?.style.color, working?.style.opacity]).toEqual(['#6f95ff', '0.7']);
  });

  it('draws an offline bot faded, with closed eyes and no rings whatever is asked', () => {
    const { container, eyes, rings } = draw('offline', { rings: true });
    expect(eyes).toEqual([]);
    expect(rings).toEqual([]);
    expect(container.querySelector('svg')?.getAttribute('class')).toContain('offline');
    expect([...container.querySelectorAll('path[d^="M34 50"], path[d^="M56 50"]')]).toHaveLength(2);
  });

  it.each([
    ['live', 'var(--live-text)'],
    ['waiting', 'var(--warn-text)'],
    ['offline', 'var(--ink-4)'],
    ['working', 'var(--ink-3)'],
  ])('status colour of %s', (status, color) => {
    expect(statusColor(status)).toBe(color);
  });
});

describe('PersonAvatar', () => {
  it.each([
    [28, true, true, '11px'],
    [27, true, false, '11px'],
    [48, false, false, '17.28px'],
  ])('at %i px, online %s, shows the dot: %s', (size, online, dot, fontSize) => {
    const { container } = render(<PersonAvatar name="Ada Lovelace" initials="AL" online={online} size={size} />);
    expect(container.querySelector('.person-online') !== null).toBe(dot);
    expect((container.firstChild as HTMLElement).style.fontSize).toBe(fontSize);
    expect(container.textContent).toBe('AL');
  });
});
