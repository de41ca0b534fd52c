// Tasks the bots do on their own on a schedule, with their next and last runs.
import type { Routine } from '@marn/contract';
import { Ellipsis, Loader, PauseCircle, Play, Plus, Repeat } from 'lucide-preact';
import { useLayoutEffect, useState } from 'preact/hooks';
import { useTranslate } from '../../core/i18n';
import { navigate, useLocation } from '../../core/router';
import { botById } from '../../core/selectors';
import { getState, useStore } from '../../core/store';
import { BotAvatar } from '../../ui/avatar/avatar';
import { ConfirmDialog } from '../../ui/confirm-dialog';
import { Link } from '../../ui/link';
import { Menu, MenuItem } from '../../ui/menu';
import { Switch } from '../../ui/switch';
import { deleteRoutine, runRoutine, toggleRoutine } from './routine-actions';
import { RoutineEditor } from './routine-editor';
import { lastRunText, nextRunText, scheduleText } from './routine-texts';
import '../workspace.css';
import './routines.css';

type Editing = { routine?: Routine; botId?: string } | null;

function RoutineRow({ routine, onEdit }: { routine: Routine; onEdit: () => void }) {
  const { t, lang } = useTranslate();
  const bot = useStore((s) => botById(s, routine.botId));
  const chat = useStore((s) => s.chats.find((c) => c.id === routine.chatId));
  const computer = useStore((s) => (bot?.computerId ? s.computers.find((c) => c.id === bot.computerId) : undefined));
  const [deleting, setDeleting] = useState(false);
  const running = routine.lastStatus === 'running';
  const last = lastRunText(routine, lang);
  const next = routine.enabled ? t({ de: 'nächster Lauf ', en: 'next run ' }) + nextRunText(routine.nextRunAt, lang) : t({ de: 'pausiert', en: 'paused' });
  return (
    <li class="routine-row">
      <span class="routine-avatar">{bot && <BotAvatar bot={bot} size={34} />}</span>
      <div class="routine-text">
        <strong class={routine.enabled ? 'routine-title' : 'routine-title muted'}>{t(routine.title)}</strong>
        <small>
          {bot?.name ?? ''} · {t(scheduleText(routine))} · {next}
        </small>
        <small class="routine-facts">
          {running && <Loader size={14} class="spinner" aria-hidden="true" />}
          {last && <span class={routine.lastStatus === 'failed' ? 'ws-error' : undefined}>{last}</span>}
          {chat && <Link href={`/chat/${chat.id}`}>{chat.kind === 'group' ? t(chat.title) : t({ de: 'im Chat', en: 'in the chat' })}</Link>}
          {computer?.status === 'offline' && (
            <span class="routine-waiting">
              <PauseCircle size={14} aria-hidden="true" />
              {t({ de: `${computer.name} ist offline, Befehle warten`, en: `${computer.name} is offline, commands wait` })}
            </span>
          )}
        </small>
      </div>
      <div class="routine-controls">
        <button type="button" class="button small routine-run" disabled={running} onClick={() => void runRoutine(routine.id)}>
          <Play size={14} aria-hidden="true" /> {t({ de: 'Jetzt ausführen', en: 'Run now' })}
        </button>
        <Menu
          label={t({ de: 'Mehr', en: 'More' })}
          buttonLabel={t({ de: 'Mehr', en: 'More' })}
          buttonClass="icon-button"
          align="end"
          button={<Ellipsis size={18} aria-hidden="true" />}
        >
          <MenuItem onSelect={() => void runRoutine(routine.id)}>{t({ de: 'Jetzt ausführen', en: 'Run now' })}</MenuItem>
          <MenuItem onSelect={onEdit}>{t({ de: 'Bearbeiten', en: 'Edit' })}</MenuItem>
          <MenuItem onSelect={() => setDeleting(true)}>
            <span class="ws-error">{t({ de: 'Löschen', en: 'Delete' })}</span>
          </MenuItem>
        </Menu>
        <Switch
          label={t({ de: `${routine.title.de} aktiv`, en: `${routine.title.en} active` })}
          checked={routine.enabled}
          onChange={() => void toggleRoutine(routine.id)}
        />
      </div>
      {deleting && (
        <ConfirmDialog
          title={t({ de: `„${routine.title.de}“ löschen?`, en: `Delete "${routine.title.en}"?` })}
          text={t({
            de: 'Die Routine läuft danach nicht mehr. Was sie bisher in den Chat geschrieben hat, bleibt.',
            en: 'The routine stops running. What it wrote to the chat so far stays.',
          })}
          confirmLabel={t({ de: 'Routine löschen', en: 'Delete routine' })}
          onConfirm={() => void deleteRoutine(routine.id)}
          onClose={() => setDeleting(false)}
        />
      )}
    </li>
  );
}

/** The editor that the address's query asks for: `bot` names a bot to start with, `new=1` a new routine. */
function editorFromQuery(search: string): Editing {
  const query = new URLSearchParams(search);
  const { bots } = getState();
  const botId = query.get('bot');
  if (botId) return bots.some((b) => b.id === botId) ? { botId } : null;
  return query.get('new') === '1' && bots.length > 0 ? {} : null;
}

export function RoutinesPage() {
  const { t } = useTranslate();
  const { search } = useLocation();
  const routines = useStore((s) => s.routines);
  const hasBots = useStore((s) => s.bots.length > 0);
  const zone = useStore((s) => s.workspace?.timeZone);
  const [editing, setEditing] = useState<Editing>(null);
  const running = routines.filter((r) => r.enabled).length;
  useLayoutEffect(() => {
    const wanted = editorFromQuery(search);
    if (wanted) setEditing(wanted);
  }, [search]);
  const close = () => {
    setEditing(null);
    if (search) navigate('/routines', true);
  };
  const create = (
    <button type="button" class="button primary" onClick={() => setEditing({})}>
      <Plus size={16} aria-hidden="true" /> {t({ de: 'Neue Routine', en: 'New routine' })}
    </button>
  );
  return (
    <div class="page-content ws-page">
      <header class="ws-head">
        <div class="ws-head-text">
          <h1 class="page-title">{t({ de: 'Routinen', en: 'Routines' })}</h1>
          <p class="ws-subtitle">
            {t({
              de: `Aufgaben, die deine Bots von selbst erledigen. ${running === 1 ? 'Eine läuft' : `${running} laufen`}, die Ergebnisse landen im Chat.`,
              en: `Tasks your bots do on their own. ${running} ${running === 1 ? 'is' : 'are'} running, results land in the chat.`,
            })}
          </p>
        </div>
        {hasBots && <div class="ws-head-buttons">{create}</div>}
      </header>
      <section class="ws-section" aria-labelledby="routines-scheduled">
        <h2 id="routines-scheduled">{t({ de: 'Geplant', en: 'Scheduled' })}</h2>
        {routines.length ? (
          <ul class="ws-rows">
            {routines.map((routine) => (
              <RoutineRow key={routine.id} routine={routine} onEdit={() => setEditing({ routine })} />
            ))}
          </ul>
        ) : (
          <div class="empty-state routines-empty">
            <Repeat size={32} aria-hidden="true" />
            <h3>{t({ de: 'Noch keine Routinen', en: 'No routines yet' })}</h3>
            {hasBots ? (
              <>
                <p>
                  {t({
                    de: 'Zum Beispiel: jeden Werktag um 8 die wichtigsten Nachrichten deiner Branche zusammenfassen. Das Ergebnis kommt in den Chat.',
                    en: 'For example: every weekday at 8, sum up the most important news in your industry. The result arrives in the chat.',
                  })}
                </p>
                <button type="button" class="button primary" onClick={() => setEditing({})}>
                  {t({ de: 'Erste Routine anlegen', en: 'Create a first routine' })}
                </button>
              </>
            ) : (
              <>
                <p>
                  {t({
                    de: 'Leg zuerst einen Bot an, dann kann er Aufgaben von selbst erledigen.',
                    en: 'Create a bot first, then it can handle tasks on its own.',
                  })}
                </p>
                <Link href="/bots/new" class="button">
                  {t({ de: 'Bot anlegen', en: 'Create a bot' })}
                </Link>
              </>
            )}
          </div>
        )}
      </section>
      {zone && (
        <p class="ws-note">
          {t({
            de: `Zeiten gelten in der Zeitzone des Workspaces: ${zone}. Ändern kannst du sie in den Einstellungen.`,
            en: `Times are in the workspace's time zone: ${zone}. You can change it in the settings.`,
          })}
        </p>
      )}
      {editing && <RoutineEditor routine={editing.routine} botId={editing.botId} onClose={close} />}
    </div>
  );
}
