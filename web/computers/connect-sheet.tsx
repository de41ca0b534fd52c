// The sheet that registers a computer (or gives one a new key) and leads through starting its runner:
// on this PC by the app itself, on another machine with one command, or by hand.
import type { Computer } from '@marn/contract';
import type { ComponentChildren } from 'preact';
import { LoaderCircle } from 'lucide-preact';
import { canRunLocally } from '../core/bridge';
import { useTranslate } from '../core/i18n';
import { Choices } from '../ui/choices';
import { Sheet } from '../ui/sheet';
import { engineName } from './actions';
import { PendingFooter } from './connect-footer';
import { WaitStep } from './connect-setup';
import { ConnectAnnouncement, DockerWay, NodeWay, ServerWay } from './connect-ways';
import { EngineStep, RunnerStep } from './here-steps';
import { NameForm } from './name-form';
import { useConnect } from './use-connect';

export function ConnectSheet({ computer, onClose }: { computer?: Computer; onClose: () => void }) {
  const { t } = useTranslate();
  const state = useConnect(computer, onClose);
  const { name, setName, busy, phone, mode, setMode, pending, engine, flow, connected, create, setUp } = state;
  const e = engineName(engine.status);

  const title = computer
    ? t({ de: `Neuer Schlüssel für ${computer.name}`, en: `New key for ${computer.name}` })
    : t({ de: 'Rechner verbinden', en: 'Connect a computer' });

  let body: ComponentChildren;
  let footer: ComponentChildren;
  if (!pending && computer) {
    body = (
      <p class="connect-waiting">
        <LoaderCircle class="computers-spinner" size={18} aria-hidden="true" />
        {t({ de: 'Erzeugt den Schlüssel …', en: 'Creating the key …' })}
      </p>
    );
  } else if (!pending) {
    body = <NameForm name={name} busy={busy} onName={setName} onSubmit={create} />;
    footer = (
      <>
        <button type="button" class="button" onClick={onClose}>
          {t({ de: 'Abbrechen', en: 'Cancel' })}
        </button>
        <button type="submit" form="connect-name" class="button primary" disabled={!name.trim() || busy}>
          {t({ de: 'Weiter', en: 'Continue' })}
        </button>
      </>
    );
  } else {
    const { commands } = pending;
    const choices = [
      ...(canRunLocally() ? [{ value: 'here' as const, label: t({ de: 'Dieser PC', en: 'This PC' }) }] : []),
      { value: 'server' as const, label: t({ de: 'Anderer Rechner', en: 'Another computer' }) },
      { value: 'docker' as const, label: t({ de: 'Von Hand', en: 'By hand' }) },
    ];
    body = (
      <>
        {phone && (
          <p class="connect-notice">
            {t({
              de: 'Auf dem Handy selbst läuft kein Rechner. Richte ihn auf einem PC oder Server ein; was die Bots dort tun, siehst du auch hier.',
              en: 'A phone cannot be the computer itself. Set it up on a PC or server; you see what the bots do there from here too.',
            })}
          </p>
        )}
        <Choices
          label={t({ de: 'Wo der Runner läuft', en: 'Where the runner runs' })}
          choices={choices}
          value={mode === 'node' ? 'docker' : mode}
          onChange={setMode}
        />
        {mode === 'here' && (
          <ol class="setup-steps">
            <EngineStep status={engine.status} action={engine.action} failure={engine.failure} />
            <RunnerStep flow={flow} engine={e} />
            <WaitStep n={3} busy={flow?.phase === 'done'} connected={connected} />
          </ol>
        )}
        {mode === 'server' && <ServerWay state={state} commands={commands} />}
        {mode === 'docker' && <DockerWay state={state} commands={commands} />}
        {mode === 'node' && <NodeWay state={state} commands={commands} />}
        <ConnectAnnouncement state={state} />
      </>
    );
    footer = (
      <PendingFooter
        here={mode === 'here'}
        status={engine.status}
        engineAction={engine.action}
        startEngine={engine.start}
        getEngine={engine.get}
        {...{ connected, flow, e, onClose, setUp }}
      />
    );
  }

  return (
    <Sheet title={title} width={580} onClose={onClose} footer={footer}>
      {body}
    </Sheet>
  );
}
