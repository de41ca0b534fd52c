// The routines' actions: create, change, switch on or off, run at once and delete.
import type { Body, CreateRoutine, EditRoutine } from '@marn/contract';
import { required } from '../../core/api';
import { deleteRoutine as deleteRoutineCall, patchRoutine, postRoutine, postRoutineRun } from '../../core/endpoints';
import { upsertRoutine } from '../../core/reducers';
import { getState, subscribe, update } from '../../core/store';
import { errorText, hideToast, showToast } from '../../core/toast';

export type NewRoutine = Body<typeof CreateRoutine>;

export async function createRoutine(routine: NewRoutine): Promise<boolean> {
  try {
    upsertRoutine(required(await postRoutine(routine)).routine);
    return true;
  } catch (failure) {
    showToast(errorText(failure, { de: 'Die Routine wurde nicht angelegt.', en: 'The routine was not created.' }));
    return false;
  }
}

export async function updateRoutine(id: string, changes: Body<typeof EditRoutine>): Promise<boolean> {
  const before = getState().routines.find((r) => r.id === id);
  if (before && changes.enabled !== undefined) upsertRoutine({ ...before, enabled: changes.enabled });
  try {
    upsertRoutine(required(await patchRoutine(id, changes)).routine);
    return true;
  } catch (failure) {
    if (before) upsertRoutine(before);
    showToast(errorText(failure, { de: 'Nicht gespeichert.', en: 'Not saved.' }));
    return false;
  }
}

export function toggleRoutine(id: string): Promise<boolean> {
  const routine = getState().routines.find((r) => r.id === id);
  return updateRoutine(id, { enabled: !routine?.enabled });
}

const routineOf = (id: string) => getState().routines.find((r) => r.id === id);

/** Starts a run; its "running" toast goes when the run ends, unless another toast took its place. */
export async function runRoutine(id: string): Promise<void> {
  const lastRun = routineOf(id)?.lastRunAt;
  try {
    await postRoutineRun(id);
  } catch (failure) {
    showToast(errorText(failure, { de: 'Die Routine ließ sich nicht starten.', en: 'The routine could not start.' }));
    return;
  }
  let seenRunning = false;
  // Ended: seen running and no longer, or finished with a new last run before this answer came.
  const ended = () => {
    const routine = routineOf(id);
    if (routine?.lastStatus === 'running') seenRunning = true;
    return !routine || (routine.lastStatus !== 'running' && (seenRunning || routine.lastRunAt !== lastRun));
  };
  const routine = routineOf(id);
  if (!routine || ended()) return;
  showToast({ de: `„${routine.title.de}“ läuft.`, en: `"${routine.title.en}" is running.` });
  const shown = getState().toast;
  const stop = subscribe(() => {
    if (getState().toast !== shown) return stop();
    if (!ended()) return;
    stop();
    hideToast();
  });
}

export async function deleteRoutine(id: string): Promise<void> {
  const before = getState().routines;
  update((s) => ({ routines: s.routines.filter((r) => r.id !== id) }));
  try {
    await deleteRoutineCall(id);
    showToast({ de: 'Routine gelöscht.', en: 'Routine deleted.' });
  } catch (failure) {
    update(() => ({ routines: before }));
    showToast(errorText(failure, { de: 'Die Routine wurde nicht gelöscht.', en: 'The routine was not deleted.' }));
  }
}
