// What the bots run on a computer, live: the commands and their output.
import type { RefObject } from 'preact';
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

/**
 * A node for one line of the terminal, ended by its line break; a command after earlier output
 * gets an empty line before it. A plain line of output is only text: a busy command's lines
 * then need no style of their own, and the box lays them out as one running text.
 */
function lineNode(line: TerminalLine, first: boolean): ChildNode {
  if (line.stream === 'out' && !line.data.includes('[TRESOR:')) return document.createTextNode(`${line.data}\n`);
  const node = document.createElement('span');
  if (line.stream === 'cmd') {
    node.className = 'term-cmd';
    node.textContent = `${first ? '' : '\n'}$ ${line.data.trimEnd()}\n`;
    return node;
  }
  if (line.stream === 'err') node.className = 'term-err';
  // The line break joins the line's last piece of text: a line without markers is one text node.
  for (const piece of redactionPieces(`${line.data}\n`)) {
    if (!piece.marker) {
      node.append(piece.text);
      continue;
    }
    const chip = document.createElement('span');
    chip.className = 'marker-chip';
    chip.textContent = piece.text;
    node.append(chip);
  }
  return node;
}

interface DrawnLine {
  line: TerminalLine;
  node: ChildNode;
  first: boolean;
}

/**
 * Draws `lines` into `list`. The lines only grow at the end and go at the start, so a draw
 * removes the nodes of the lines that went and adds those of the lines that came; the lines
 * that stay keep their nodes.
 */
function drawLines(list: HTMLElement, drawn: DrawnLine[], lines: TerminalLine[]): DrawnLine[] {
  const from = drawn.findIndex((d) => d.line === lines[0]);
  const kept = from < 0 ? [] : drawn.slice(from, from + lines.length);
  const stays = kept.length > 0 && from + kept.length === drawn.length && kept.every((d, i) => d.line === lines[i]);
  const next = stays ? kept : [];
  const gone = stays ? from : drawn.length;
  if (gone > 0) {
    const range = document.createRange();
    range.setStartBefore(drawn[0].node);
    range.setEndAfter(drawn[gone - 1].node);
    range.deleteContents();
  }
  // A command that became the first line loses the empty line before it.
  if (next[0]?.line.stream === 'cmd' && !next[0].first) {
    const node = lineNode(next[0].line, true);
    next[0].node.replaceWith(node);
    next[0] = { line: next[0].line, node, first: true };
  }
  const added = document.createDocumentFragment();
  for (let i = next.length; i < lines.length; i++) {
    const node = lineNode(lines[i], i === 0);
    added.append(node);
    next.push({ line: lines[i], node, first: i === 0 });
  }
  list.append(added);
  return next;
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

/** Whether `box` shows the end of what it holds. */
const atEnd = (box: HTMLElement) => box.scrollTop + box.clientHeight >= box.scrollHeight - 2;

/** The lines in the scrolling `box`, which keeps showing the newest while the person has not scrolled away from them. */
function TerminalLines({ lines, box }: { lines: TerminalLine[]; box: RefObject<HTMLElement> }) {
  const list = useRef<HTMLElement>(null);
  const drawn = useRef<DrawnLine[]>([]);
  useLayoutEffect(() => {
    if (list.current) drawn.current = drawLines(list.current, drawn.current, lines);
  }, [lines]);
  useEffect(() => {
    const scroller = box.current;
    if (!scroller || !list.current) return;
    let following = true;
    // Where the box last put itself to show the end: the scroll that move causes may be heard
    // only after more lines came, and then it is no sign of the person scrolling away.
    let placed = -1;
    // A box that got narrower or wider wraps its lines anew, and the browser moves the text to
    // keep the same line in view: that scroll is no sign of the person either.
    let width = scroller.clientWidth;
    const onScroll = () => {
      if (scroller.scrollTop === placed) return;
      if (scroller.clientWidth !== width) {
        width = scroller.clientWidth;
        return;
      }
      placed = -1;
      following = atEnd(scroller);
    };
    // Told after the layout of each draw that moved the end, and of a box of another width.
    const resized = new ResizeObserver(() => {
      width = scroller.clientWidth;
      if (!following) return;
      scroller.scrollTop = scroller.scrollHeight;
      placed = scroller.scrollTop;
    });
    resized.observe(list.current);
    scroller.addEventListener('scroll', onScroll);
    return () => {
      resized.disconnect();
      scroller.removeEventListener('scroll', onScroll);
    };
  }, []);
  return <code ref={list} class="term-lines" />;
}

export function TerminalView({ computerId, height = 300 }: { computerId: string; height?: number }) {
  const { t, lang } = useTranslate();
  const computer = useStore((s) => s.computers.find((c) => c.id === computerId));
  const lines = useLinesByFrame(computerId);
  const box = useRef<HTMLPreElement>(null);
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
          <TerminalLines lines={lines} box={box} />
        )}
      </pre>
    </div>
  );
}
