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

// How a message's mentions are drawn: as chips with the bot's face and name, as chips with its
// name, or as the text they are. A face costs about ten times a chip to draw, and a chip several
// plain words, so a message of many mentions draws them plainer, all alike.
export type MentionLook = 'face' | 'chip' | 'text';
export const MENTION_FACES_MAX = 20;
export const MENTION_CHIPS_MAX = 200;

/** How the mentions in a message's text are drawn, by how many it holds. */
export function mentionLook(text: string, bots: Bot[]): MentionLook {
  const count = splitMentions(text, bots).filter((piece) => typeof piece !== 'string').length;
  return count <= MENTION_FACES_MAX ? 'face' : count <= MENTION_CHIPS_MAX ? 'chip' : 'text';
}

/** A text with each mention drawn as `look` says. */
export function Mentions({ text, bots, look }: { text: string; bots: Bot[]; look: MentionLook }) {
  if (look === 'text') return <>{text}</>;
  return (
    <>
      {splitMentions(text, bots).map((piece, i) =>
        typeof piece === 'string' ? (
          piece
        ) : (
          <span key={i} class="mention">
            {look === 'face' && <BotAvatar bot={{ ...piece.bot, status: 'idle' }} size={16} />}
            {piece.bot.name}
          </span>
        ),
      )}
    </>
  );
}
