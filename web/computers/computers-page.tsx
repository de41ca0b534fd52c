// The workspace's computers: where the bots work, how to connect another one, and what the bots may do there.
import type { Computer } from '@marn/contract';
import { useEffect, useState } from 'preact/hooks';
import { HardDrive, Plus, ShieldCheck } from 'lucide-preact';
import { canRunLocally } from '../core/bridge';
import { useTranslate } from '../core/i18n';
import { useFields } from '../core/store';
import { Sheet } from '../ui/sheet';
import { ComputerCard } from './computer-card';
import { ConnectSheet } from './connect-sheet';
import { LiveComputerView } from './live-view';
import { refreshLocalRunners } from './local-runners';
import './computers.css';

const SAFETY_POINTS = [
  {
    de: 'In Docker arbeiten sie in einem eigenen Container, mit einem Arbeitsordner, nicht auf deinem System.',
    en: 'In Docker they work in their own container with one working folder, not on your system.',
  },
  {
    de: 'Befehle laufen als eingeschränkter Nutzer; den Schlüssel des Runners sehen sie nicht.',
    en: 'Commands run as a restricted user; they cannot see the runner key.',
  },
  {
    de: 'Dateien bleiben auf deinem Gerät. Marn Cloud bekommt nur, was ein Bot gerade braucht: Befehle mit ihrer Ausgabe, Dateien, die er liest, und Bilder der Seiten in seinem Browser.',
    en: 'Files stay on your device. Marn Cloud gets only what a bot needs right then: commands with their output, files it reads and pictures of the pages in its browser.',
  },
  {
    de: 'Auf Wunsch fragt ein Bot vor jedem Befehl. Einen Bot auf deinen Rechner lassen nur du oder ein Admin.',
    en: 'If you like, a bot asks before every command. Only you or an admin let a bot onto your computer.',
  },
];

/** The connect sheet's request: a new computer, or a new key for this one. */
export type ConnectRequest = { computer?: Computer };

/** Asks the engine for this PC's runners now and whenever the window gets the focus, while the page is shown. */
function useLocalRunnerRefresh(): void {
  useEffect(() => {
    if (!canRunLocally()) return;
    void refreshLocalRunners();
    const onFocus = () => void refreshLocalRunners();
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, []);
}

export function ComputersPage() {
  const { t } = useTranslate();
  const { computers, bots } = useFields('computers', 'bots');
  const [connect, setConnect] = useState<ConnectRequest | null>(null);
  const [watching, setWatching] = useState<string | null>(null);
  useLocalRunnerRefresh();
  const online = computers.filter((c) => c.status === 'online').length;
  const intro = { de: 'Hier arbeiten deine Bots: in Docker auf euren eigenen Geräten.', en: 'This is where your bots work: in Docker on your own devices.' };
  const watched = computers.find((c) => c.id === watching);

  return (
    <div class="page-content computers-page">
      <header class="computers-head">
        <div>
          <h1 class="page-title">{t({ de: 'Rechner', en: 'Computers' })}</h1>
          <p class="computers-subtitle">
            {computers.length
              ? t({ de: `${intro.de} ${online} von ${computers.length} verbunden.`, en: `${intro.en} ${online} of ${computers.length} connected.` })
              : t(intro)}
          </p>
        </div>
        <button type="button" class="button primary" onClick={() => setConnect({})}>
          <Plus size={16} aria-hidden="true" />
          {t({ de: 'Rechner verbinden', en: 'Connect a computer' })}
        </button>
      </header>

      <section aria-labelledby="computers-own">
        <h2 id="computers-own" class="computers-section-title">
          {t({ de: 'Deine Rechner', en: 'Your computers' })}
        </h2>
        {computers.length === 0 ? (
          <div class="empty-state computers-empty">
            <HardDrive size={28} aria-hidden="true" />
            <h3>{t({ de: 'Noch kein Rechner verbunden', en: 'No computer connected yet' })}</h3>
            <p>
              {t({
                de: 'Mit einem Rechner programmieren deine Bots, testen, installieren Werkzeuge und arbeiten mit Dateien. Der Runner wählt sich von deinem Gerät aus ein, du öffnest keinen Port.',
                en: 'With a computer your bots code, test, install tools and work with files. The runner dials out from your device, you open no port.',
              })}
            </p>
            <button type="button" class="button primary" onClick={() => setConnect({})}>
              {t({ de: 'Ersten Rechner verbinden', en: 'Connect a first computer' })}
            </button>
          </div>
        ) : (
          <ul class="computer-list">
            {computers.map((computer) => (
              <ComputerCard
                key={computer.id}
                computer={computer}
                bots={bots.filter((bot) => bot.computerId === computer.id)}
                onWatch={() => setWatching(computer.id)}
                onNewKey={() => setConnect({ computer })}
              />
            ))}
          </ul>
        )}
      </section>

      <section aria-labelledby="computers-rules">
        <h2 id="computers-rules" class="computers-section-title">
          {t({ de: 'Was Bots auf deinem Rechner dürfen', en: 'What bots may do on your computer' })}
        </h2>
        <ul class="computer-rules">
          {SAFETY_POINTS.map((point) => (
            <li key={point.en}>
              <ShieldCheck size={18} aria-hidden="true" />
              <span>{t(point)}</span>
            </li>
          ))}
        </ul>
      </section>

      {connect && <ConnectSheet computer={connect.computer} onClose={() => setConnect(null)} />}
      {watched && (
        <Sheet title={`Live: ${watched.name}`} width={680} onClose={() => setWatching(null)}>
          <LiveComputerView computerId={watched.id} height={460} />
        </Sheet>
      )}
    </div>
  );
}
