// One computer on the computers page: its state, its machine, its bots and what the person may do with it.
import { COMPUTER_NAME_MAX } from '@marn/contract/limits';
import type { Computer } from '@marn/contract';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { Ellipsis, HardDrive, KeyRound, LoaderCircle, Pencil, Play, Terminal, Trash2 } from 'lucide-preact';
import { canRunLocally } from '../core/bridge';
import { useTranslate } from '../core/i18n';
import { isAdmin } from '../core/selectors';
import { useStore } from '../core/store';
import type { Bot } from '../core/types';
import { BotAvatar } from '../ui/avatar/avatar';
import { ConfirmDialog } from '../ui/confirm-dialog';
import { Menu, MenuItem } from '../ui/menu';
import { removeComputer, renameComputer, startHere } from './actions';
import { lastSeenText } from './last-seen';
import { useLocalRunners } from './local-runners';

/** The machine in one line: where, system, runtime, processors, memory, and for an offline one when it was last seen. */
export function computerDetails(computer: Computer, local: boolean, lang: 'de' | 'en', now = Date.now()): string {
  const offline = computer.status === 'offline';
  const parts = [
    local ? (lang === 'de' ? 'auf diesem PC' : 'on this PC') : computer.host[lang],
    computer.os,
    computer.docker ? 'Docker' : computer.version ? 'Node.js' : '',
    computer.cpu ? `${computer.cpu} CPU` : '',
    computer.ram,
    offline ? `${lang === 'de' ? 'zuletzt' : 'last seen'} ${lastSeenText(computer.lastSeen, lang, now)}` : '',
  ].filter(Boolean);
  return parts.length ? parts.join(' · ') : lang === 'de' ? 'Wartet auf den ersten Kontakt des Runners' : "Waiting for the runner's first contact";
}

function RenameForm({ computer, onDone }: { computer: Computer; onDone: () => void }) {
  const { t } = useTranslate();
  const [name, setName] = useState(computer.name);
  const field = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => field.current?.focus(), []);
  const submit = (event: Event) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (trimmed) void renameComputer(computer, trimmed);
    onDone();
  };
  return (
    <form class="computer-rename" onSubmit={submit}>
      <input
        ref={field}
        aria-label={t({ de: 'Name', en: 'Name' })}
        value={name}
        maxLength={COMPUTER_NAME_MAX}
        onInput={(e) => setName(e.currentTarget.value)}
      />
      <button type="submit" class="button primary small">
        {t({ de: 'Sichern', en: 'Save' })}
      </button>
    </form>
  );
}

function removalText(computer: Computer, bots: Bot[], local: boolean): { de: string; en: string } {
  const names = bots.map((bot) => bot.name).join(', ');
  const losing = bots.length ? { de: `${names} verliert den Rechner, `, en: `${names} loses the computer, ` } : { de: '', en: '' };
  const end = local
    ? {
        de: `und die App entfernt den Container auf diesem PC. Der Arbeitsordner bleibt in Docker erhalten (Volume marn-work-${computer.id}).`,
        en: `and the app removes the container on this PC. The working folder stays in Docker (volume marn-work-${computer.id}).`,
      }
    : {
        de: 'und der Runner hört auf. Den Container und seinen Arbeitsordner löschst du auf dem Gerät selbst.',
        en: 'and the runner stops. You delete the container and its working folder on the device yourself.',
      };
  return { de: `Der Schlüssel wird ungültig, ${losing.de}${end.de}`, en: `The key stops working, ${losing.en}${end.en}` };
}

export function ComputerCard(props: { computer: Computer; bots: Bot[]; onWatch: () => void; onNewKey: () => void }) {
  const { computer, bots, onWatch, onNewKey } = props;
  const { t, lang } = useTranslate();
  const isLocal = useLocalRunners();
  const mayManage = useStore((s) => s.me === computer.createdBy || isAdmin(s));
  const [renaming, setRenaming] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [starting, setStarting] = useState(false);
  const offline = computer.status === 'offline';
  const local = isLocal(computer.id);
  const names = bots.map((bot) => bot.name).join(', ');

  const start = async () => {
    setStarting(true);
    await startHere(computer.id);
    setStarting(false);
  };

  return (
    <li class="computer-item">
      <div class={offline ? 'computer-card offline' : 'computer-card'}>
        <HardDrive class="computer-icon" size={22} aria-hidden="true" />
        <div class="computer-main">
          {renaming ? (
            <RenameForm computer={computer} onDone={() => setRenaming(false)} />
          ) : (
            <div class="computer-name">
              <strong>{computer.name}</strong>
              <span class={offline ? 'badge muted' : 'badge ok'}>{offline ? 'offline' : t({ de: 'verbunden', en: 'connected' })}</span>
            </div>
          )}
          <div class="computer-details">{computerDetails(computer, local, lang)}</div>
        </div>
        {bots.length > 0 && (
          <div class="computer-bots" role="group" aria-label={names}>
            {bots.map((bot) => (
              <span key={bot.id} title={bot.name}>
                <BotAvatar bot={bot} size={26} />
              </span>
            ))}
          </div>
        )}
        <div class="computer-buttons">
          {offline && local && mayManage && canRunLocally() && (
            <button type="button" class="button small" disabled={starting} onClick={start}>
              {starting ? <LoaderCircle class="computers-spinner" size={16} aria-hidden="true" /> : <Play size={16} aria-hidden="true" />}
              {t({ de: 'Hier starten', en: 'Start here' })}
            </button>
          )}
          <button type="button" class="button small" onClick={onWatch}>
            <Terminal size={16} aria-hidden="true" />
            {t({ de: 'Live ansehen', en: 'Watch live' })}
          </button>
          {mayManage && (
            <Menu
              buttonClass="icon-button"
              align="end"
              label={t({ de: `Mehr zu ${computer.name}`, en: `More for ${computer.name}` })}
              button={
                <>
                  <Ellipsis size={18} aria-hidden="true" />
                  <span class="visually-hidden">{t({ de: `Mehr zu ${computer.name}`, en: `More for ${computer.name}` })}</span>
                </>
              }
            >
              <MenuItem onSelect={() => setRenaming(true)}>
                <Pencil size={16} aria-hidden="true" /> {t({ de: 'Umbenennen', en: 'Rename' })}
              </MenuItem>
              <MenuItem onSelect={onNewKey}>
                <KeyRound size={16} aria-hidden="true" /> {t({ de: 'Neuen Schlüssel erzeugen', en: 'Create a new key' })}
              </MenuItem>
              <MenuItem onSelect={() => setConfirming(true)}>
                <span class="danger-text">
                  <Trash2 size={16} aria-hidden="true" /> {t({ de: 'Entfernen', en: 'Remove' })}
                </span>
              </MenuItem>
            </Menu>
          )}
        </div>
      </div>
      {offline && bots.length > 0 && (
        <p class="computer-note">
          {t({
            de: `${names} ${bots.length === 1 ? 'kann' : 'können'} hier gerade nichts ausführen. Im Chat arbeiten sie weiter.`,
            en: `${names} cannot run anything here right now. They keep working in the chat.`,
          })}
        </p>
      )}
      {confirming && (
        <ConfirmDialog
          title={t({ de: `${computer.name} entfernen?`, en: `Remove ${computer.name}?` })}
          text={t(removalText(computer, bots, local))}
          confirmLabel={t({ de: 'Rechner entfernen', en: 'Remove computer' })}
          onConfirm={() => void removeComputer(computer, local)}
          onClose={() => setConfirming(false)}
        />
      )}
    </li>
  );
}
