// Which computer a bot works on, whether it asks before commands, its credentials and the live view.
import type { TextPair, VaultEntry } from '@marn/contract';
import { useId } from 'preact/hooks';
import { ComputerPanel } from '../computers';
import { firstName } from '../core/format';
import { useTranslate } from '../core/i18n';
import { isAdmin, personById } from '../core/selectors';
import { useFields } from '../core/store';
import type { Bot } from '../core/types';
import { Link } from '../ui/link';
import { updateBot } from './actions';
import { Switch } from '../ui/switch';

function askText(bot: Bot): TextPair {
  if (!bot.askCommands) {
    return {
      de: 'Der Bot führt Befehle selbst aus. Du siehst jeden im Terminal und in seinen Arbeitsschritten.',
      en: 'The bot runs commands on its own. You see each one in the terminal and in its steps.',
    };
  }
  if (bot.askWrites) {
    return {
      de: 'Jeder Befehl und jede Datei, die er schreibt, erscheint erst als Freigabe im Chat. Lesen geht ohne Rückfrage.',
      en: 'Every command and every file it writes shows up as an approval in the chat first. Reading needs no approval.',
    };
  }
  return {
    de: 'Jeder Befehl erscheint erst als Freigabe im Chat. Dateien lesen und schreiben geht ohne Rückfrage.',
    en: 'Every command shows up as an approval in the chat first. Reading and writing files needs no approval.',
  };
}

/** Whether a vault entry lists the bot among those that may use it. */
function usableBy(entry: VaultEntry, botId: string): boolean {
  return entry.botIds.includes(botId);
}

export function ComputerTab({ bot }: { bot: Bot }) {
  const { t } = useTranslate();
  const s = useFields('computers', 'people', 'me', 'workspace', 'vault');
  const selectId = useId();
  const switchId = useId();
  const admin = isAdmin(s);

  if (s.computers.length === 0) {
    return (
      <div class="empty-state bots-empty">
        <h2>{t({ de: 'Noch kein Rechner im Workspace', en: 'No computer in the workspace yet' })}</h2>
        <p>
          {t({
            de: 'Verbinde einen Rechner mit dem Marn-Runner. Danach kannst du ihn hier dem Bot geben.',
            en: 'Connect a computer with the Marn runner. Then you can give it to the bot here.',
          })}
        </p>
        <Link href="/computers" class="button primary">
          {t({ de: 'Rechner verbinden', en: 'Connect a computer' })}
        </Link>
      </div>
    );
  }

  const computer = bot.computerId ? s.computers.find((c) => c.id === bot.computerId) : undefined;
  const locked = !!computer && bot.askCommands && computer.createdBy !== s.me && !admin;
  const credentials = s.vault.filter((entry) => usableBy(entry, bot.id)).map((entry) => entry.name);

  return (
    <>
      <section class="bot-section">
        <div class="field">
          <label for={selectId}>{t({ de: 'Arbeitet auf', en: 'Works on' })}</label>
          <select
            id={selectId}
            class="bots-select"
            value={computer?.id ?? ''}
            aria-describedby={`${selectId}-hint`}
            onChange={(e) => void updateBot(bot.id, { computerId: e.currentTarget.value || null })}
          >
            <option value="">{t({ de: 'Kein Rechner', en: 'No computer' })}</option>
            {s.computers.map((c) => {
              const foreign = c.id !== computer?.id && c.createdBy !== s.me && !admin;
              const by = personById(s, c.createdBy);
              const of = foreign && by ? t({ de: ` · von ${firstName(by.name)}`, en: ` · of ${firstName(by.name)}` }) : '';
              return (
                <option key={c.id} value={c.id} disabled={foreign}>
                  {c.name}
                  {c.status === 'offline' ? ' (offline)' : ''}
                  {of}
                </option>
              );
            })}
          </select>
          <p id={`${selectId}-hint`} class="field-hint">
            {t({
              de: 'Auf fremde Rechner lassen nur die Person, die ihn verbunden hat, oder ein Admin.',
              en: 'Only the person who connected a computer, or an admin, lets bots onto it.',
            })}
          </p>
        </div>
        {computer && (
          <div class="ability">
            <span class="ability-text">
              <strong id={switchId}>{t({ de: 'Vor jedem Befehl fragen', en: 'Ask before every command' })}</strong>
              <span>
                {t(askText(bot))}
                {locked &&
                  t({
                    de: ' Ausschalten kann das nur, wem der Rechner gehört, oder ein Admin.',
                    en: ' Only the owner of the computer, or an admin, can turn this off.',
                  })}
              </span>
            </span>
            <span class="ability-action">
              <Switch checked={bot.askCommands} disabled={locked} labelledBy={switchId} onChange={(on) => void updateBot(bot.id, { askCommands: on })} />
            </span>
          </div>
        )}
      </section>
      <section class="bot-section vault-box">
        <h2>{t({ de: 'Aus dem Tresor', en: 'From the vault' })}</h2>
        <p>
          {credentials.length
            ? credentials.join(', ')
            : t({ de: `${bot.name} darf noch keine Zugangsdaten nutzen.`, en: `${bot.name} may not use any credentials yet.` })}
        </p>
        <Link href="/vault">{t({ de: 'Im Tresor festlegen', en: 'Choose in the vault' })}</Link>
      </section>
      <section class="bot-section">
        <h2>{t({ de: 'Live auf dem Rechner', en: 'Live on the computer' })}</h2>
        <ComputerPanel computerId={computer?.id} botId={bot.id} height={320} onAssign={() => document.getElementById(selectId)?.focus()} />
      </section>
    </>
  );
}
