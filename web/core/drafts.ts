// Copies made while a batch of updates runs. Nobody sees them before the batch ends, so
// the batch's later updates change them in place rather than copying them again: a
// network read of live text pieces copies each list it touches once, not once per piece.

let made: WeakSet<object> | null = null;

/** From the start of the outermost batch to its end. */
export function keepDrafts(on: boolean): void {
  made = on ? new WeakSet() : null;
}

/** The list or record to change: itself when the running batch made it, else a shallow copy. */
export function draftOf<T extends object>(value: T): T {
  if (made?.has(value)) return value;
  const copy = (Array.isArray(value) ? value.slice() : { ...value }) as T;
  made?.add(copy);
  return copy;
}
