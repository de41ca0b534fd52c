// What the bots run on a computer, live: the commands and their output.
import type { ComponentChildren } from 'preact';
import { memo } from 'preact/compat';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { Eraser } from 'lucide-preact';
import { useTranslate } from '../core/i18n';
import { getState, subscribe, update, useStore } from '../core/store';
import type { TerminalLine } from '../core/types';

/** A secret the cloud took out of the output, such as [TRESOR:GITHUB_TOKEN]. */
const REDACTION_MARKER = /\[TRESOR:[A-Z][A-Z0-9_]{1,63}\]/g;

/** A text with every redaction marker as its own piece, marked. */
export function redactionPieces(data: string): { text: string; marker: boolean }[] {
  const pieces: { text: string; marker: boolean }[] = [];
  let from = 0;
  for (const match of data.matchAll(REDACTION_MARKER)) {
    if (match.index > from) pieces.push({ text: data.slice(from, match.index), marker: false });
    pieces.push({ text: match[0], marker: true });
    from = match.index + match[0].length;
  }
  if (from < data.length) pieces.push({ text: data.slice(from), marker: false });
  return pieces;
}

function WithMarkers({ text }: { text: string }) {
  return (
    <>
      {redactionPieces(text).map((piece, i) =>
        piece.marker ? (
          <span key={i} class="marker-chip">
            {piece.text}
          </span>
        ) : (
          piece.text
        ),
      )}
    </>
  );
}

/** One line of the terminal, ended by its line break; a command after earlier output gets an empty line before it. */
const Line = memo(function Line({ line, first }: { line: TerminalLine; first: boolean }): ComponentChildren {
  if (line.stream === 'cmd') return <span class="term-line term-cmd">{`${first ? '' : '\n'}$ ${line.data.trimEnd()}\n`}</span>;
  // The line break joins the line's last piece of text: a line without markers is one text node.
  return (
    <span class={line.stream === 'err' ? 'term-line term-err' : 'term-line'}>
      <WithMarkers text={`${line.data}\n`} />
    </span>
  );
});

// A line keeps its key while the list moves on under the line cap, so a draw adds and removes
// only the lines that came and went, rather than changing the text of every line shown.
const lineKeys = new WeakMap<TerminalLine, number>();
let lastKey = 0;

function keyOf(line: TerminalLine): number {
  let key = lineKeys.get(line);
  if (key === undefined) {
    key = ++lastKey;
    lineKeys.set(line, key);
  }
  return key;
}

export const clearTerminal = (computerId: string) => update((s) => ({ terminal: { ...s.terminal, [computerId]: [] } }));

const NO_LINES: TerminalLine[] = [];

/**
 * The computer's lines, drawn at most once per frame: output that arrives in several
 * reads within one frame is drawn together on the next.
 */
function useLinesByFrame(computerId: string): TerminalLine[] {
  const linesOf = () => getState().terminal[computerId] ?? NO_LINES;
  const [lines, setLines] = useState(linesOf);
  useEffect(() => {
    let shown = lines;
    let frame = 0;
    let waiting = false;
    const draw = () => {
      if (linesOf() === shown) return;
      if (frame) {
        waiting = true;
        return;
      }
      shown = linesOf();
      setLines(shown);
      frame = requestAnimationFrame(() => {
        frame = 0;
        if (waiting) {
          waiting = false;
          draw();
        }
      });
    };
    draw(); // output may have come between drawing and subscribing
    const stop = subscribe(draw);
    return () => {
      stop();
      cancelAnimationFrame(frame);
    };
  }, [computerId]);
  return lines;
}

export function TerminalView({ computerId, height = 300 }: { computerId: string; height?: number }) {
  const { t, lang } = useTranslate();
  const computer = useStore((s) => s.computers.find((c) => c.id === computerId));
  const lines = useLinesByFrame(computerId);
  const box = useRef<HTMLPreElement>(null);
  useLayoutEffect(() => {
    if (box.current) box.current.scrollTop = box.current.scrollHeight;
  }, [lines.length]);
  if (!computer) return null;
  const offline = computer.status !== 'online';
  const where = [computer.host[lang], computer.os].filter(Boolean).join(' · ');
  return (
    <div class="terminal-view">
      <div class="terminal-head">
        <span class={offline ? 'badge muted' : 'badge ok'}>{offline ? 'offline' : t({ de: 'verbunden', en: 'connected' })}</span>
        <span class="terminal-where">{where}</span>
        {lines.length > 0 && (
          <button
            type="button"
            class="icon-button small"
            aria-label={t({ de: 'Ausgabe leeren', en: 'Clear output' })}
            onClick={() => clearTerminal(computerId)}
          >
            <Eraser size={16} aria-hidden="true" />
          </button>
        )}
      </div>
      <pre
        ref={box}
        class="terminal-box"
        style={{ height }}
        // A log that is not read out as it grows; it scrolls, so the keyboard must reach it.
        role="log"
        // biome-ignore lint/a11y/noNoninteractiveTabindex: a scrolling box needs the focus to scroll by keyboard
        tabIndex={0}
        aria-label={t({ de: `Terminal von ${computer.name}`, en: `Terminal of ${computer.name}` })}
        aria-live="off"
      >
        {lines.length === 0 ? (
          <span class="terminal-empty">
            {offline
              ? t({
                  de: 'Der Runner ist gerade nicht verbunden. Sobald er läuft, siehst du hier live, was deine Bots ausführen.',
                  en: 'The runner is not connected right now. Once it runs, you see here live what your bots run.',
                })
              : t({
                  de: 'Bereit. Was deine Bots auf diesem Rechner ausführen, erscheint hier live.',
                  en: 'Ready. What your bots run on this computer appears here live.',
                })}
          </span>
        ) : (
          lines.map((line, i) => <Line key={keyOf(line)} line={line} first={i === 0} />)
        )}
      </pre>
    </div>
  );
}
