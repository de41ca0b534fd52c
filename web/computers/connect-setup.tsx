// The pieces of the connect sheet's instructions: numbered steps, the key warning and command boxes.
import type { ComponentChildren } from 'preact';
import { Check, Copy, LoaderCircle, TriangleAlert } from 'lucide-preact';
import { useTranslate } from '../core/i18n';

export type StepState = 'todo' | 'busy' | 'done' | 'error';

export function SetupStep(props: { n: number; state: StepState; title: string; children?: ComponentChildren }) {
  const { n, state, title, children } = props;
  return (
    <li class={`setup-step ${state}`}>
      <span class="setup-marker" aria-hidden="true">
        {state === 'todo' && n}
        {state === 'busy' && <LoaderCircle class="computers-spinner" size={16} />}
        {state === 'done' && <Check size={16} />}
        {state === 'error' && <TriangleAlert size={16} />}
      </span>
      <div class="setup-text">
        <strong>{title}</strong>
        {children}
      </div>
    </li>
  );
}

export function KeyWarning() {
  const { t } = useTranslate();
  return (
    <p class="key-warning">
      {t({
        de: 'Der Schlüssel steht im Befehl und wird nur dieses eine Mal gezeigt. Wer ihn hat, kann sich als dieser Rechner ausgeben: nicht teilen, nicht in Code einchecken.',
        en: 'The key is in the command and is shown only this once. Whoever has it can pose as this computer: do not share it, do not commit it to code.',
      })}
    </p>
  );
}

export function CommandBox(props: { command: string; copied: boolean; onCopy: () => void }) {
  const { t } = useTranslate();
  return (
    <div class="command-box">
      <pre>{props.command}</pre>
      <button type="button" class="button small" onClick={props.onCopy}>
        {props.copied ? <Check size={14} aria-hidden="true" /> : <Copy size={14} aria-hidden="true" />}
        {props.copied ? t({ de: 'Kopiert', en: 'Copied' }) : t({ de: 'Kopieren', en: 'Copy' })}
      </button>
    </div>
  );
}

export function WaitStep({ n, busy, connected }: { n: number; busy: boolean; connected: boolean }) {
  const { t } = useTranslate();
  return (
    <SetupStep
      n={n}
      state={connected ? 'done' : busy ? 'busy' : 'todo'}
      title={connected ? t({ de: 'Verbunden', en: 'Connected' }) : t({ de: 'Auf den Runner warten', en: 'Wait for the runner' })}
    >
      <p>
        {connected
          ? t({
              de: 'Gib den Rechner jetzt einem Bot: im Profil des Bots unter Rechner.',
              en: "Now give the computer to a bot: in the bot's profile under Computer.",
            })
          : t({ de: 'Sobald der Runner läuft, springt das hier auf verbunden.', en: 'As soon as the runner runs, this switches to connected.' })}
      </p>
    </SetupStep>
  );
}
