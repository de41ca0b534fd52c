// Splitting a text at @name tokens that name a bot of the workspace, and drawing them as chips.
import type { Bot } from '../core/types';
import { BotAvatar } from '../ui/avatar/avatar';

export type TextPiece = string | { bot: Bot };

const TOKEN = /@([\p{L}\p{N}_]+)/gu;

/** Plain text and mention pieces, in order; a token that names no bot stays text. */
export function splitMentions(text: string, bots: Bot[]): TextPiece[] {
  const pieces: TextPiece[] = [];
  let plain = '';
  let from = 0;
  for (const match of text.matchAll(TOKEN)) {
    const name = match[1].toLowerCase();
    const bot = bots.find((b) => b.name.toLowerCase() === name);
    if (!bot) continue;
    plain += text.slice(from, match.index);
    if (plain) pieces.push(plain);
    plain = '';
    pieces.push({ bot });
    from = match.index + match[0].length;
  }
  plain += text.slice(from);
  if (plain) pieces.push(plain);
  return pieces;
}

/** Mentions in one message drawn with the bot's face at most; a face costs far more to draw than its name. */
export const MENTION_FACES_MAX = 20;

/** How many mentions of bots a text holds. */
export function countMentions(text: string, bots: Bot[]): number {
  return splitMentions(text, bots).filter((piece) => typeof piece !== 'string').length;
}

/** A text with each mention drawn as a chip with the bot's name, and its small avatar when `faces`. */
export function Mentions({ text, bots, faces }: { text: string; bots: Bot[]; faces: boolean }) {
  return (
    <>
      {splitMentions(text, bots).map((piece, i) =>
        typeof piece === 'string' ? (
          piece
        ) : (
          <span key={i} class="mention">
            {faces && <BotAvatar bot={{ ...piece.bot, status: 'idle' }} size={16} />}
            {piece.bot.name}
          </span>
        ),
      )}
    </>
  );
}
