import { DateTime } from 'luxon';
import { ROUTINE_HOURLY_MINUTES } from '../../../contract/index.ts';
import type { Schedule } from '../data/routines.ts';
import { invalidInput } from '../http/errors.ts';

const hourlyMinutes: readonly string[] = ROUTINE_HOURLY_MINUTES;

/**
 * The schedule as it is kept: an hourly routine runs at one of the allowed minutes, and only
 * its minutes count, so its hours are `00`. Any other minute is refused as `invalid_input`.
 */
export function checkedSchedule<T extends Schedule>(schedule: T): T {
  if (schedule.kind !== 'hourly') return schedule;
  const minute = schedule.time.slice(3);
  if (!hourlyMinutes.includes(minute)) throw invalidInput('time', `An hourly routine runs at minute ${hourlyMinutes.join(', ')}.`);
  return { ...schedule, time: `00:${minute}` };
}

/** Whether a local day (Luxon weekday, 1 = Monday … 7 = Sunday) is one the schedule runs on. */
function runsOn(schedule: Schedule, weekday: number): boolean {
  if (schedule.kind === 'weekdays') return weekday <= 5;
  if (schedule.kind === 'weekly') return weekday % 7 === schedule.day;
  return true;
}

/**
 * The first run strictly after `after` (epoch ms), in the time zone's local time. Days are
 * counted on the local calendar, so a daily 08:00 stays at 08:00 across daylight-saving
 * changes; a time that a change skips runs at the first moment after the gap.
 */
export function nextRunAt(schedule: Schedule, zone: string, after: number): number {
  const now = DateTime.fromMillis(after, { zone });
  const [hour, minute] = schedule.time.split(':').map(Number);
  if (schedule.kind === 'hourly') {
    const candidate = now.set({ minute, second: 0, millisecond: 0 });
    return (candidate.toMillis() > after ? candidate : candidate.plus({ hours: 1 })).toMillis();
  }
  for (let days = 0; days <= 7; days++) {
    const day = now.startOf('day').plus({ days });
    const candidate = day.set({ hour, minute });
    if (candidate.toMillis() > after && runsOn(schedule, day.weekday)) return candidate.toMillis();
  }
  throw new Error('a weekly schedule always runs within eight days');
}
