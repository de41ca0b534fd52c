// The vault: credentials the bots use in commands on their computer, never seeing a value.
import type { TextPair, VaultEntry } from '@marn/contract';
import { Ellipsis, KeyRound, Plus } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { agoText, firstName } from '../../core/format';
import { useTranslate } from '../../core/i18n';
import { isAdmin } from '../../core/selectors';
import { useStore } from '../../core/store';
import { BotAvatar } from '../../ui/avatar/avatar';
import { ConfirmDialog } from '../../ui/confirm-dialog';
import { Link } from '../../ui/link';
import { Menu, MenuItem } from '../../ui/menu';
import { EntryDialog } from './entry-dialog';
import { deleteEntry } from './vault-actions';
import '../workspace.css';
import './vault.css';

type Editing = { entry?: VaultEntry } | null;

function EntryRow({ entry, onEdit }: { entry: VaultEntry; onEdit: () => void }) {
  const { t, lang } = useTranslate();
  const bots = useStore((s) => s.bots);
  const me = useStore((s) => s.me);
  const admin = useStore(isAdmin);
  const owner = useStore((s) => s.people.find((p) => p.id === entry.createdBy));
  const [deleting, setDeleting] = useState(false);
  const allowed = bots.filter((b) => entry.botIds.includes(b.id));
  const mine = entry.createdBy === me;
  const who: TextPair = mine
    ? { de: 'dich', en: 'you' }
    : owner
      ? { de: firstName(owner.name), en: firstName(owner.name) }
      : { de: 'die Person, die ihn angelegt hat', en: 'the person who added it' };
  const lastBot = bots.find((b) => b.id === entry.lastUsedBy);
  const since = entry.lastUsedAt ? agoText(entry.lastUsedAt, lang) : null;
  const facts: string[] = [
    allowed.length ? allowed.map((b) => b.name).join(', ') : t({ de: 'Noch kein Bot darf ihn nutzen', en: 'No bot may use it yet' }),
    entry.ask ? t({ de: `fragt ${who.de} vor jeder Nutzung`, en: `asks ${who.en} before every use` }) : t({ de: 'ohne Rückfrage', en: 'without asking' }),
    since
      ? lastBot
        ? t({ de: `zuletzt von ${lastBot.name} genutzt, ${since}`, en: `last used by ${lastBot.name} ${since}` })
        : t({ de: `zuletzt genutzt, ${since}`, en: `last used ${since}` })
      : t({ de: 'noch nie genutzt', en: 'never used' }),
  ];
  if (!mine && !entry.ask && owner) facts.push(t({ de: `angelegt von ${firstName(owner.name)}`, en: `added by ${firstName(owner.name)}` }));
  return (
    <li class="ws-row vault-row">
      <span class="ws-icon" aria-hidden="true">
        <KeyRound size={18} />
      </span>
      <span class="ws-row-text">
        <strong class="vault-name">{entry.name}</strong>
        {entry.note && <span class="vault-note">{entry.note}</span>}
        <small class="vault-facts">
          {allowed.length > 0 && (
            <span class="vault-avatars" aria-hidden="true">
              {allowed.slice(0, 4).map((b) => (
                <BotAvatar key={b.id} bot={b} size={18} />
              ))}
            </span>
          )}
          {facts.join(' · ')}
        </small>
      </span>
      {(mine || admin) && (
        <Menu
          label={t({ de: `${entry.name}: mehr`, en: `${entry.name}: more` })}
          buttonLabel={t({ de: `${entry.name}: mehr`, en: `${entry.name}: more` })}
          buttonClass="icon-button"
          align="end"
          button={<Ellipsis size={18} aria-hidden="true" />}
        >
          <MenuItem onSelect={onEdit}>{t({ de: 'Bearbeiten', en: 'Edit' })}</MenuItem>
          <MenuItem onSelect={() => setDeleting(true)}>
            <span class="ws-error">{t({ de: 'Löschen', en: 'Delete' })}</span>
          </MenuItem>
        </Menu>
      )}
      {deleting && (
        <ConfirmDialog
          title={t({ de: `${entry.name} löschen?`, en: `Delete ${entry.name}?` })}
          text={t({
            de: 'Deine Bots können den Zugang danach nicht mehr nutzen, und der Wert ist aus Marn verschwunden. Beim Dienst selbst gilt er weiter, bis du ihn dort widerrufst.',
            en: 'Your bots can no longer use it, and the value is gone from Marn. At the service itself it stays valid until you revoke it there.',
          })}
          confirmLabel={t({ de: 'Eintrag löschen', en: 'Delete entry' })}
          onConfirm={() => void deleteEntry(entry.id)}
          onClose={() => setDeleting(false)}
        />
      )}
    </li>
  );
}

function Illustration() {
  const { t } = useTranslate();
  return (
    <figure class="vault-terminal">
      <pre aria-hidden="true">
        {'$ git clone https://$GITHUB_TOKEN@github.example/team/app\n'}
        {"Cloning into 'app'...\n"}
        {'Receiving objects: 100% (1284/1284), done.\n'}
        {'$ echo $GITHUB_TOKEN\n'}
        <span class="marker-chip">[TRESOR:GITHUB_TOKEN]</span>
      </pre>
      <figcaption>
        {t({ de: 'So sieht dein Bot es: Der Befehl klappt, der Wert bleibt verborgen.', en: 'What your bot sees: the command works, the value stays hidden.' })}
      </figcaption>
    </figure>
  );
}

export function VaultPage() {
  const { t } = useTranslate();
  const entries = useStore((s) => s.vault);
  const bots = useStore((s) => s.bots);
  const [editing, setEditing] = useState<Editing>(null);
  const noComputer = bots.length > 0 && bots.every((b) => !b.computerId);
  return (
    <div class="page-content ws-page">
      <header class="ws-head">
        <div class="ws-head-text">
          <h1 class="page-title">{t({ de: 'Tresor', en: 'Vault' })}</h1>
          <p class="ws-subtitle">
            {t({
              de: 'Zugangsdaten, die deine Bots in Befehlen auf ihrem Rechner nutzen. Ein Bot kennt nur den Namen: Den Wert setzt Marn Cloud erst beim Befehl ein, und in jeder Ausgabe ist er geschwärzt.',
              en: 'Credentials your bots use in commands on their computer. A bot only knows the name: Marn Cloud puts the value in when the command runs, and every output shows it blacked out.',
            })}
          </p>
        </div>
        {entries.length > 0 && (
          <div class="ws-head-buttons">
            <button type="button" class="button primary" onClick={() => setEditing({})}>
              <Plus size={16} aria-hidden="true" /> {t({ de: 'Neuer Eintrag', en: 'New entry' })}
            </button>
          </div>
        )}
      </header>
      {noComputer && (
        <p class="vault-notice" role="note">
          {t({
            de: 'Einträge wirken nur in Befehlen auf einem Rechner, und noch hat keiner deiner Bots einen.',
            en: 'Entries only work in commands on a computer, and none of your bots has one yet.',
          })}{' '}
          <Link href="/computers">{t({ de: 'Rechner einrichten', en: 'Set up a computer' })}</Link>
        </p>
      )}
      <section class="ws-section" aria-labelledby="vault-entries">
        <h2 id="vault-entries">{t({ de: 'Einträge', en: 'Entries' })}</h2>
        {entries.length ? (
          <ul class="ws-rows">
            {entries.map((entry) => (
              <EntryRow key={entry.id} entry={entry} onEdit={() => setEditing({ entry })} />
            ))}
          </ul>
        ) : (
          <div class="vault-empty">
            <div>
              <h3>{t({ de: 'Noch nichts im Tresor', en: 'Nothing in the vault yet' })}</h3>
              <p>
                {t({
                  de: 'Leg zum Beispiel einen GitHub-Token ab. Deine Bots nutzen ihn in Befehlen, ohne ihn je zu sehen, und du entscheidest, welcher Bot das darf.',
                  en: 'Store a GitHub token, for example. Your bots use it in commands without ever seeing it, and you decide which bot may.',
                })}
              </p>
              {bots.length ? (
                <button type="button" class="button primary" onClick={() => setEditing({})}>
                  {t({ de: 'Ersten Eintrag anlegen', en: 'Add a first entry' })}
                </button>
              ) : (
                <Link href="/bots/new" class="button">
                  {t({ de: 'Zuerst einen Bot anlegen', en: 'Create a bot first' })}
                </Link>
              )}
            </div>
            <Illustration />
          </div>
        )}
      </section>
      {editing && <EntryDialog entry={editing.entry} onClose={() => setEditing(null)} />}
    </div>
  );
}
