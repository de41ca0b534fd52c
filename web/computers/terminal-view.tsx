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

/** Lines are drawn in groups of this many: a busy stream makes a few elements a draw, not one a line. */
const GROUP_LINES = 32;

/**
 * Appends one line of the terminal to `to`, ended by its line break; a command after earlier
 * output gets an empty line before it. A plain output line is one text node.
 */
function appendLine(to: Node, line: TerminalLine, first: boolean): void {
  if (line.stream === 'cmd') {
    const node = document.createElement('span');
    node.className = 'term-cmd';
    node.textContent = `${first ? '' : '\n'}$ ${line.data.trimEnd()}\n`;
    to.appendChild(node);
    return;
  }
  let into = to;
  if (line.stream === 'err') {
    const node = document.createElement('span');
    node.className = 'term-err';
    into = to.appendChild(node);
  }
  // The line break joins the line's last piece of text.
  for (const piece of redactionPieces(`${line.data}\n`)) {
    if (!piece.marker) {
      into.appendChild(document.createTextNode(piece.text));
      continue;
    }
    const chip = document.createElement('span');
    chip.className = 'marker-chip';
    chip.textContent = piece.text;
    into.appendChild(chip);
  }
}

interface DrawnGroup {
  lines: TerminalLine[];
  node: HTMLElement;
}

/** A group's node with `lines`; `first` when they start the terminal. */
function groupNode(lines: TerminalLine[], first: boolean): HTMLElement {
  const node = document.createElement('span');
  node.className = 'term-group';
  lines.forEach((line, i) => {
    appendLine(node, line, first && i === 0);
  });
  return node;
}

/** Adds `added` after the drawn `groups`: the last group fills up, then new groups follow. */
function appendGroups(list: HTMLElement, groups: DrawnGroup[], added: TerminalLine[]): DrawnGroup[] {
  let from = 0;
  const last = groups.at(-1);
  if (last && last.lines.length < GROUP_LINES) {
    const room = added.slice(0, GROUP_LINES - last.lines.length);
    const nodes = document.createDocumentFragment();
    for (const line of room) appendLine(nodes, line, false);
    last.node.append(nodes);
    last.lines.push(...room);
    from = room.length;
  }
  const fresh = document.createDocumentFragment();
  for (; from < added.length; from += GROUP_LINES) {
    const lines = added.slice(from, from + GROUP_LINES);
    const node = groupNode(lines, groups.length === 0);
    fresh.append(node);
    groups.push({ lines, node });
  }
  list.append(fresh);
  return groups;
}

/**
 * Draws `lines` into `list`. The lines only grow at the end and go at the start, so a draw
 * removes the groups whose lines all went, draws the first group that stays anew when lines
 * went before it, and adds the lines that came; the other groups keep their nodes, and a busy
 * stream lays out only the groups in view.
 */
function drawLines(list: HTMLElement, drawn: DrawnGroup[], lines: TerminalLine[]): DrawnGroup[] {
  const old = drawn.flatMap((group) => group.lines);
  const from = old.indexOf(lines[0]);
  const stays = from >= 0 && old.length - from <= lines.length && old.every((line, i) => i < from || line === lines[i - from]);
  if (!stays) {
    for (const group of drawn) group.node.remove();
    return appendGroups(list, [], lines);
  }
  let gone = from;
  const next: DrawnGroup[] = [];
  for (const group of drawn) {
    if (gone >= group.lines.length) {
      gone -= group.lines.length;
      group.node.remove();
      continue;
    }
    // The new first group: it lost lines, or its first line now starts the terminal.
    if (next.length === 0 && from > 0) {
      const rest = group.lines.slice(gone);
      const node = groupNode(rest, true);
      group.node.replaceWith(node);
      next.push({ lines: rest, node });
    } else {
      next.push(group);
    }
  }
  return appendGroups(list, next, lines.slice(old.length - from));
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
  const drawn = useRef<DrawnGroup[]>([]);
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
    const onScroll = () => {
      if (scroller.scrollTop === placed) return;
      placed = -1;
      following = atEnd(scroller);
    };
    // Told after the layout of each draw that moved the end, and again when lines out of view,
    // which count as one line high until then, came into view with their real height.
    const resized = new ResizeObserver(() => {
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
