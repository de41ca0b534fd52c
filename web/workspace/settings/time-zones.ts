// The time zones the settings offer.
const HOME_ZONE = 'Europe/Berlin';

/** The runtime's zones; the current one first when the runtime does not list it. */
export function timeZoneOptions(current: string, supported: () => string[] = () => Intl.supportedValuesOf('timeZone')): string[] {
  let zones: string[];
  try {
    zones = supported();
  } catch {
    zones = [];
  }
  return zones.includes(current) ? zones : [current, ...zones];
}

export const zoneLabel = (zone: string) => zone.replaceAll('_', ' ');

export const workspaceZone = (zone: string | undefined) => zone || HOME_ZONE;
