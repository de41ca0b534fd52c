// What the computers page changes: names, removals and the local runner's restart.
import type { Computer } from '@marn/contract';
import { invoke, normaliseFailure } from '../core/bridge';
import { deleteComputer, patchComputer } from '../core/endpoints';
import { upsertComputer } from '../core/reducers';
import { update } from '../core/store';
import { errorText, showToast } from '../core/toast';
import { failureText } from './failure';
import { refreshLocalRunners } from './local-runners';

export async function renameComputer(computer: Computer, name: string): Promise<boolean> {
  upsertComputer({ ...computer, name });
  try {
    await patchComputer(computer.id, name);
    return true;
  } catch (error) {
    upsertComputer(computer);
    showToast(errorText(error, { de: 'Nicht gespeichert.', en: 'Not saved.' }));
    return false;
  }
}

/** Removes the computer in the cloud; a container of it on this PC goes only after that succeeded. */
export async function removeComputer(computer: Computer, local: boolean): Promise<boolean> {
  try {
    await deleteComputer(computer.id);
  } catch (error) {
    showToast(errorText(error, { de: 'Der Rechner wurde nicht entfernt.', en: 'The computer was not removed.' }));
    return false;
  }
  update((s) => ({
    computers: s.computers.filter((c) => c.id !== computer.id),
    bots: s.bots.map((bot) => (bot.computerId === computer.id ? { ...bot, computerId: '' } : bot)),
  }));
  showToast({ de: 'Rechner entfernt. Sein Runner hört beim nächsten Abruf auf.', en: 'Computer removed. Its runner stops on its next call.' });
  if (local) {
    await invoke('runner_remove', { computerId: computer.id }).catch(() => false);
    await refreshLocalRunners();
  }
  return true;
}

export const engineName = (status: { engine: string | null } | null | undefined) => (status?.engine === 'podman' ? 'Podman' : 'Docker');

/** Starts the container of a local computer again, or the engine first when it is not running. */
export async function startHere(computerId: string): Promise<void> {
  try {
    const status = await invoke('runner_status');
    if (status.running) {
      await invoke('runner_resume', { computerId });
      await refreshLocalRunners();
      return;
    }
    await invoke('runner_start_engine');
    const engine = engineName(status);
    showToast({
      de: `${engine} startet. Der Runner kommt danach von selbst; sonst klick noch einmal auf „Hier starten“.`,
      en: `${engine} is starting. The runner follows by itself; if not, click "Start here" again.`,
    });
  } catch (rejection) {
    showToast(failureText(normaliseFailure(rejection).code));
  }
}
