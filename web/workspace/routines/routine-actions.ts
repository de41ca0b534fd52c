// The routines' actions: create, change, switch on or off, run at once and delete.
import type { Routine } from '@marn/contract';
import { required } from '../../core/api';
import { deleteRoutine as deleteRoutineCall, patchRoutine, postRoutine, postRoutineRun } from '../../core/endpoints';
import { upsertRoutine } from '../../core/reducers';
import { getState, update } from '../../core/store';
import { errorText, showToast } from '../../core/toast';

export interface NewRoutine {
  botId: string;
  chatId?: string;
  title: string;
  prompt: string;
  kind: Routine['kind'];
  time: string;
  day: number;
}

export async function createRoutine(routine: NewRoutine): Promise<boolean> {
  try {
    upsertRoutine(required(await postRoutine({ ...routine })).routine);
    return true;
  } catch (failure) {
    showToast(errorText(failure, { de: 'Die Routine wurde nicht angelegt.', en: 'The routine was not created.' }));
    return false;
  }
}

export async function updateRoutine(id: string, changes: Record<string, unknown>): Promise<boolean> {
  const before = getState().routines.find((r) => r.id === id);
  if (before && typeof changes.enabled === 'boolean') upsertRoutine({ ...before, enabled: changes.enabled });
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

export async function runRoutine(id: string): Promise<void> {
  try {
    await postRoutineRun(id);
  } catch (failure) {
    showToast(errorText(failure, { de: 'Die Routine ließ sich nicht starten.', en: 'The routine could not start.' }));
    return;
  }
  const routine = getState().routines.find((r) => r.id === id);
  if (routine) showToast({ de: `„${routine.title.de}“ läuft.`, en: `"${routine.title.en}" is running.` });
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
