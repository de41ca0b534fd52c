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

/** A text with each mention drawn as a chip with the bot's small avatar. */
export function Mentions({ text, bots }: { text: string; bots: Bot[] }) {
  return (
    <>
      {splitMentions(text, bots).map((piece, i) =>
        typeof piece === 'string' ? (
          piece
        ) : (
          <span key={i} class="mention">
            <BotAvatar bot={{ ...piece.bot, status: 'idle' }} size={16} />
            {piece.bot.name}
          </span>
        ),
      )}
    </>
  );
}
