import { DateTime } from 'luxon';
import type { Schedule } from '../data/routines.ts';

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
