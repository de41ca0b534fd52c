// A computer watched live: its terminal, and the browser its runner drives for the bots.
import { useTranslate } from '../core/i18n';
import { useStore } from '../core/store';
import { Cpu } from 'lucide-preact';
import { Link } from '../ui/link';
import { TerminalView } from './terminal-view';

export function LiveComputerView({ computerId, height = 300 }: { computerId: string; height?: number }) {
  return <TerminalView computerId={computerId} height={height} />;
}

/** A bot's computer, for the bot's page and the chat's details: live, or how to give it one. */
export function ComputerPanel({ computerId, botId, height = 260 }: { computerId?: string; botId: string; height?: number }) {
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
      <Link href={`/bots/${encodeURIComponent(botId)}#computer`}>{t({ de: 'Rechner zuweisen', en: 'Assign a computer' })}</Link>
    </div>
  );
}
