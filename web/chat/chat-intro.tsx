// What an empty chat says: how to give its bot a first task, or how to address bots in a group.
import type { TextPair } from '@marn/contract';
import { modelLabel, parseModelId } from '../core/models';
import { BotAvatar } from '../ui/avatar/avatar';
import { useTranslate } from '../core/i18n';
import { useStore } from '../core/store';
import type { Bot } from '../core/types';

/** A Claude model without provider prefix searches the web; any other model is named by its label. */
function thinking(model: string): TextPair {
  if (parseModelId(model).provider === 'anthropic') return { de: 'denkt mit Claude und sucht im Web', en: 'thinks with Claude and searches the web' };
  return { de: `denkt mit ${modelLabel(model, 'de')} und liest Webseiten`, en: `thinks with ${modelLabel(model, 'en')} and reads web pages` };
}

/** The bot's name and what it can do, as one sentence. */
export function abilities(bot: Bot, hasComputer: boolean): TextPair {
  const parts: TextPair[] = [thinking(bot.model.name)];
  if (hasComputer) parts.push({ de: 'führt Befehle auf seinem Rechner aus', en: 'runs commands on its computer' });
  const number = bot.phone?.number;
  if (number) parts.push({ de: `ruft von ${number} an, nach deiner Freigabe`, en: `calls from ${number}, after your approval` });
  return { de: `${bot.name} ${parts.map((p) => p.de).join(', ')}.`, en: `${bot.name} ${parts.map((p) => p.en).join(', ')}.` };
}

/** How to address bots in a group, by how many it has. */
export function groupIntro(bots: Bot[]): TextPair {
  if (bots.length >= 2) {
    const first = bots[0].name;
    return {
      de: `Sprich einen Bot mit @ an, zum Beispiel @${first}. Die Bots geben sich hier auch gegenseitig Arbeit ab, sichtbar für alle.`,
      en: `Address a bot with @, for example @${first}. The bots here also hand work to each other, in plain sight.`,
    };
  }
  if (bots.length === 1) {
    const name = bots[0].name;
    return {
      de: `Sprich einen Bot mit @ an, zum Beispiel @${name}. Ist nur ein Bot in der Gruppe, antwortet er auf alles.`,
      en: `Address a bot with @, for example @${name}. With only one bot in the group, it answers everything.`,
    };
  }
  return {
    de: 'Noch kein Bot in dieser Gruppe. Hol einen über die Mitglieder rechts dazu.',
    en: 'No bot in this group yet. Add one under the members on the right.',
  };
}

export function ChatIntro({ kind, bots }: { kind: string; bots: Bot[] }) {
  const { t } = useTranslate();
  const computers = useStore((s) => s.computers);
  const bot = bots[0];
  if (kind === 'bot' && bot) {
    const hasComputer = !!bot.computerId && computers.some((c) => c.id === bot.computerId);
    return (
      <div class="chat-intro">
        <BotAvatar bot={bot} size={64} rings />
        <h2>{t({ de: `Schreib ${bot.name} deine erste Aufgabe`, en: `Give ${bot.name} a first task` })}</h2>
        <p>{t(abilities(bot, hasComputer))}</p>
      </div>
    );
  }
  return (
    <div class="chat-intro">
      <p>{t(groupIntro(bots))}</p>
    </div>
  );
}
