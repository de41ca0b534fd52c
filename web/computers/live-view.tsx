// A computer watched live: its terminal, and the browser its runner drives for the bots.
import { useEffect, useState } from 'preact/hooks';
import { Cpu, Globe, Terminal } from 'lucide-preact';
import { useTranslate } from '../core/i18n';
import { useStore } from '../core/store';
import { Choices } from '../ui/choices';
import { Link } from '../ui/link';
import { loadBrowser } from './browser-actions';
import { BrowserView } from './browser-view';
import { TerminalView } from './terminal-view';

type Showing = 'terminal' | 'browser';

export function LiveComputerView({ computerId, height = 300 }: { computerId: string; height?: number }) {
  const { t } = useTranslate();
  const hasFrame = useStore((s) => !!s.browser[computerId]?.frame);
  // Until the person chooses, the browser shows once it has a picture.
  const [chosen, setChosen] = useState<Showing | null>(null);
  useEffect(() => {
    void loadBrowser(computerId);
  }, [computerId]);
  const showing = chosen ?? (hasFrame ? 'browser' : 'terminal');
  return (
    <div class="live-view">
      <Choices
        label={t({ de: 'Ansicht des Rechners', en: 'View of the computer' })}
        value={showing}
        onChange={setChosen}
        choices={[
          {
            value: 'terminal',
            label: (
              <>
                <Terminal size={15} aria-hidden="true" /> Terminal
              </>
            ),
          },
          {
            value: 'browser',
            label: (
              <>
                <Globe size={15} aria-hidden="true" /> Browser
              </>
            ),
          },
        ]}
      />
      {showing === 'browser' ? <BrowserView computerId={computerId} /> : <TerminalView computerId={computerId} height={height} />}
    </div>
  );
}

const ASSIGN = { de: 'Rechner zuweisen', en: 'Assign a computer' };

/**
 * A bot's computer, for the bot's page and the chat's details: live, or how to give it one.
 * `onAssign` is given where the computer is chosen on the same page; elsewhere the panel links there.
 */
export function ComputerPanel(props: { computerId?: string; botId: string; height?: number; onAssign?: () => void }) {
  const { computerId, botId, height = 260, onAssign } = props;
  const { t } = useTranslate();
  const known = useStore((s) => !!computerId && s.computers.some((c) => c.id === computerId));
  if (computerId && known) return <LiveComputerView computerId={computerId} height={height} />;
  return (
    <div class="computer-panel-empty">
      <Cpu size={22} aria-hidden="true" />
      <strong>{t({ de: 'Noch kein Rechner', en: 'No computer yet' })}</strong>
      <p>
        {t({
          de: 'Mit einem Rechner kann der Bot Befehle ausführen, Dateien lesen und schreiben und im Web arbeiten, in Docker auf deinem Gerät.',
          en: 'With a computer the bot can run commands, read and write files and work on the web, in Docker on your device.',
        })}
      </p>
      {onAssign ? (
        <button type="button" class="link-button" onClick={onAssign}>
          {t(ASSIGN)}
        </button>
      ) : (
        <Link href={`/bots/${encodeURIComponent(botId)}#computer`}>{t(ASSIGN)}</Link>
      )}
    </div>
  );
}
