// What the benchmark pages put on their window for the scripts that drive them.
interface Window {
  /** The page's measurements, each answering milliseconds or its figures. */
  bench: {
    open(count: number): number;
    events(count: number, events: number): { perEventMs: number; perEventLaidOutMs: number; drawn: number; cardsChanged: number; rowsChanged: number };
    stream(deltas: number): number;
    shapes(): string[];
    draw(shape: string): { parseMs: number; ms: number; length: number; shown: number; depth: number; error: string };
  };
  /** The pictures the computer's browser view drew since the count started, when it drew the last, who waits for the next. */
  pictures: { shown: number; lastAt: number; onNext: (() => void) | null };
}
