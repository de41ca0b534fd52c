// What a bot asks before doing: the switches Marn enforces, and the team's own rules.
import { ASK_RULES_MAX, ASK_RULE_MAX } from '@marn/contract/limits';
import type { TextPair } from '@marn/contract';
import { useId, useState } from 'preact/hooks';
import { X } from 'lucide-preact';
import { firstName } from '../core/format';
import { useTranslate } from '../core/i18n';
import { isAdmin, personById } from '../core/selectors';
import { useFields } from '../core/store';
import type { Bot } from '../core/types';
import { updateBot } from './actions';
import { Switch } from '../ui/switch';

/** A typed rule as it is kept: single spaces, trimmed, without trailing full stops or exclamation marks. */
export function cleanRule(typed: string): string {
  return typed
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/[.!]+$/, '')
    .trim();
}

/**
 * The rules after adding a typed one: null when nothing is to be sent (too short, full,
 * or already there in any case).
 */
export function rulesWith(rules: string[], typed: string): string[] | null {
  const rule = cleanRule(typed);
  if (rule.length < 2 || rules.length >= ASK_RULES_MAX) return null;
  if (rules.some((r) => r.toLowerCase() === rule.toLowerCase())) return null;
  return [...rules, rule];
}

/** Whether the person may turn the command and file switches off: no computer, their computer, or an admin. */
export function mayTurnOff(s: Parameters<typeof isAdmin>[0] & { me: string }, computerCreator: string | undefined): boolean {
  return computerCreator === undefined || computerCreator === s.me || isAdmin(s);
}

function AskRow(props: { title: TextPair; body: string; control: (titleId: string) => preact.ComponentChildren }) {
  const { t } = useTranslate();
  const id = useId();
  return (
    <li class="ability">
      <span class="ability-text">
        <strong id={id}>{t(props.title)}</strong>
        <span>{props.body}</span>
      </span>
      <span class="ability-action">{props.control(id)}</span>
    </li>
  );
}

export function AsksTab({ bot }: { bot: Bot }) {
  const { t } = useTranslate();
  const s = useFields('computers', 'people', 'me', 'workspace');
  const [typed, setTyped] = useState('');
  const computer = bot.computerId ? s.computers.find((c) => c.id === bot.computerId) : undefined;
  const allowedOff = mayTurnOff(s, computer?.createdBy);
  const owner = computer ? personById(s, computer.createdBy) : undefined;
  const onlyOwner: TextPair = owner
    ? { de: ` Ausschalten kann das nur ${firstName(owner.name)} oder ein Admin.`, en: ` Only ${firstName(owner.name)} or an admin can turn this off.` }
    : { de: ' Ausschalten kann das nur wem der Rechner gehört oder ein Admin.', en: ' Only the owner of the computer or an admin can turn this off.' };
  const noComputer: TextPair = { de: 'Gilt, sobald er einen Rechner hat.', en: 'Applies once it has a computer.' };

  const enforced = (field: 'askCommands' | 'askWrites', title: TextPair, withComputer: TextPair) => {
    const locked = !allowedOff && bot[field];
    return (
      <AskRow
        title={title}
        body={t(computer ? withComputer : noComputer) + (locked ? t(onlyOwner) : '')}
        control={(id) => <Switch checked={bot[field]} disabled={locked} labelledBy={id} onChange={(on) => void updateBot(bot.id, { [field]: on })} />}
      />
    );
  };
  const always = () => <span class="bot-badge">{t({ de: 'immer', en: 'always' })}</span>;

  const addRule = (event: Event) => {
    event.preventDefault();
    const cleaned = cleanRule(typed);
    if (cleaned.length < 2 || bot.alwaysAsk.length >= ASK_RULES_MAX) return;
    const rules = rulesWith(bot.alwaysAsk, typed);
    setTyped('');
    if (rules) void updateBot(bot.id, { alwaysAsk: rules });
  };

  return (
    <>
      <section class="bot-section">
        <h2>{t({ de: `${bot.name} fragt vorher`, en: `${bot.name} asks first` })}</h2>
        <p class="bot-section-intro">
          {t({
            de: 'Diese Schalter setzt Marn selbst durch: Ohne Ja passiert es nicht.',
            en: 'Marn enforces these switches itself: without a yes, it does not happen.',
          })}
        </p>
        <ul class="abilities">
          {enforced(
            'askCommands',
            { de: 'Befehle ausführen', en: 'Running commands' },
            {
              de: `Auf ${computer?.name}. Jeder Befehl erscheint erst als Karte im Chat.`,
              en: `On ${computer?.name}. Every command shows up as a card in the chat first.`,
            },
          )}
          {enforced(
            'askWrites',
            { de: 'Dateien schreiben', en: 'Writing files' },
            {
              de: 'Du siehst Pfad und Inhalt, bevor etwas auf dem Rechner landet. Lesen geht ohne Rückfrage.',
              en: 'You see path and content before anything lands on the computer. Reading needs no approval.',
            },
          )}
          <AskRow
            title={{ de: 'Sich etwas merken', en: 'Keeping a memory' }}
            body={t({
              de: 'Erinnerungen fürs Team gibt jemand aus dem Chat frei, private nur die Person selbst.',
              en: 'Someone in the chat approves memories for the team; private ones only the person themselves.',
            })}
            control={(id) => <Switch checked={bot.askMemory} labelledBy={id} onChange={(on) => void updateBot(bot.id, { askMemory: on })} />}
          />
          <AskRow
            title={{ de: 'Anrufen', en: 'Calling' }}
            body={t({ de: 'Fragt immer die Person, der die Nummer gehört.', en: 'Always asks the person the number belongs to.' })}
            control={always}
          />
          <AskRow
            title={{ de: 'In Ulvarion etwas ändern', en: 'Changing something in Ulvarion' }}
            body={t({ de: 'Fragt immer die Person, der das Konto gehört.', en: 'Always asks the person the account belongs to.' })}
            control={always}
          />
        </ul>
      </section>
      <section class="bot-section">
        <h2>{t({ de: 'Eure Regeln', en: 'Your rules' })}</h2>
        <p class="bot-section-intro">
          {t({
            de: `${bot.name} liest sie vor jeder Aufgabe und fragt dann mit einer Karte im Chat. Anders als die Schalter oben prüft Marn sie nicht selbst: Was wirklich nicht passieren darf, gehört nach oben.`,
            en: `${bot.name} reads them before every task and then asks with a card in the chat. Unlike the switches above, Marn does not check them itself: what must never happen belongs above.`,
          })}
        </p>
        {bot.alwaysAsk.length > 0 && (
          <ul class="bot-list rules">
            {bot.alwaysAsk.map((rule) => (
              <li key={rule} class="bot-list-row">
                <span class="bot-list-main">{t({ de: 'Fragt, bevor er ', en: 'Asks before it ' }) + rule}</span>
                <button
                  type="button"
                  class="icon-button small"
                  aria-label={t({ de: `Regel „${rule}“ entfernen`, en: `Remove rule "${rule}"` })}
                  onClick={() => void updateBot(bot.id, { alwaysAsk: bot.alwaysAsk.filter((r) => r !== rule) })}
                >
                  <X size={16} aria-hidden="true" />
                </button>
              </li>
            ))}
          </ul>
        )}
        {bot.alwaysAsk.length < ASK_RULES_MAX ? (
          <form class="rule-form" onSubmit={addRule}>
            <span class="rule-prefix" aria-hidden="true">
              {t({ de: 'Fragt, bevor er', en: 'Asks before it' })}
            </span>
            <input
              value={typed}
              maxLength={ASK_RULE_MAX}
              aria-label={t({ de: 'Neue Regel', en: 'New rule' })}
              placeholder={t({ de: 'Termine absagt', en: 'cancels appointments' })}
              onInput={(e) => setTyped(e.currentTarget.value)}
            />
            <button type="submit" class="button" disabled={typed.trim().length < 2}>
              {t({ de: 'Regel hinzufügen', en: 'Add rule' })}
            </button>
          </form>
        ) : (
          <p class="bot-empty">
            {t({ de: 'Das sind 20 Regeln, mehr gehen nicht. Fass ähnliche zusammen.', en: 'That is 20 rules, the most there can be. Combine similar ones.' })}
          </p>
        )}
      </section>
    </>
  );
}
