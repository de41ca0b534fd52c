import type { Cloud } from '../cloud.ts';
import { deleteIntegration, getIntegration, hasIntegrations, insertIntegration, integrationsOf, setPreset, type HubIntegration } from '../data/integrations.ts';
import { HUB_FAILURES, type Hub, type HubFault } from '../domain/hub-relay.ts';
import { ApiFailure, forbidden, notFound } from '../http/errors.ts';

/**
 * Without a hub address the dev cloud plays the maker's integrations hub: every person
 * finds a few demo integrations there. Tests make it fail, or its connection read-only,
 * with `setHub`.
 */
interface HubState {
  fault: HubFault | null;
  /** The connection may make changes. */
  write: boolean;
}
const states = new WeakMap<Cloud, HubState>();
const stateOf = (cloud: Cloud): HubState => states.get(cloud) ?? { fault: null, write: true };
export const setHub = (cloud: Cloud, state: Partial<HubState>) => states.set(cloud, { ...stateOf(cloud), ...state });

type Access = 'read' | 'write' | 'delete' | 'admin';
const action = (name: string, title: string, access: Access, description = '') => ({ name, title, description, access });

/** The actions each kind of integration offers. */
const ACTIONS: Record<string, ReturnType<typeof action>[]> = {
  Kalender: [
    action('list_events', 'Termine lesen', 'read', 'Termine eines Zeitraums'),
    action('find_free_slot', 'Freie Zeit finden', 'read'),
    action('create_event', 'Termin anlegen', 'write'),
    action('move_event', 'Termin verschieben', 'write'),
    action('delete_event', 'Termin löschen', 'delete'),
  ],
  HubSpot: [
    ...['Kontakte', 'Firmen', 'Deals', 'Tickets', 'Notizen', 'Aufgaben'].map((what) => action(`read_${what.toLowerCase()}`, `${what} lesen`, 'read')),
    ...['Kontakt', 'Deal', 'Notiz', 'Aufgabe'].map((what) => action(`create_${what.toLowerCase()}`, `${what} anlegen`, 'write')),
    action('delete_contact', 'Kontakt löschen', 'delete'),
    action('manage_users', 'Benutzer verwalten', 'admin', 'Rechte im CRM ändern'),
  ],
};

/** Which accesses each level permits; anything else is a custom selection of the first read and write actions. */
const LEVELS: Record<string, Access[]> = { read: ['read'], read_write: ['read', 'write'], full: ['read', 'write', 'delete', 'admin'] };

function permitted(integration: HubIntegration, access: Access, index: number): boolean {
  if (integration.preset === null) return true;
  const level = LEVELS[integration.preset];
  return level ? level.includes(access) : index < 3;
}

function actionsOf(integration: HubIntegration) {
  return (ACTIONS[integration.typeName] ?? []).map((a, index) => ({ ...a, permitted: permitted(integration, a.access, index) }));
}

function permissionsOf(integration: HubIntegration) {
  if (integration.preset === null) return null;
  const actions = actionsOf(integration);
  const kinds = new Set(actions.map((a) => a.access));
  return {
    preset: integration.preset,
    // A level is offered when the integration has an action it would add.
    presets: {
      read: { disabled: false },
      read_write: { disabled: !kinds.has('write') },
      full: { disabled: !kinds.has('delete') && !kinds.has('admin') },
    },
    invalid: false,
    allowed: actions.filter((a) => a.permitted).length,
    total: actions.length,
  };
}

const DEMO: (HubIntegration & { usedHoursAgo: number | null })[] = [
  { id: 'int_calendar', name: 'Kalender', typeName: 'Kalender', isActive: true, preset: 'read_write', usedHoursAgo: 2 },
  { id: 'int_crm', name: 'Vertrieb', typeName: 'HubSpot', isActive: true, preset: 'custom', usedHoursAgo: 30 },
  { id: 'int_helpdesk', name: 'Helpdesk', typeName: 'Zendesk', isActive: false, preset: null, usedHoursAgo: null },
];

export function demoHub(cloud: Cloud): Hub {
  const { db } = cloud;
  const reachable = () => {
    const { fault } = stateOf(cloud);
    if (fault) throw HUB_FAILURES[fault];
  };
  /** The person's integrations, the demo ones on first sight. */
  const listOf = (personId: string) => {
    if (!hasIntegrations(db, personId)) {
      const now = cloud.clock.now();
      for (const [position, { usedHoursAgo, ...integration }] of DEMO.entries()) {
        const lastUsedAt = usedHoursAgo === null ? null : now - usedHoursAgo * 3600_000;
        insertIntegration(db, personId, { ...integration, id: `${integration.id}_${personId}` }, position, lastUsedAt);
      }
    }
    return integrationsOf(db, personId);
  };
  const integrationOf = (personId: string, id: string) => {
    reachable();
    listOf(personId);
    const integration = getIntegration(db, personId, id);
    if (!integration) throw notFound('integration');
    return integration;
  };
  /** An integration that may be changed: the connection may write. */
  const writableOf = (personId: string, id: string) => {
    const integration = integrationOf(personId, id);
    if (!stateOf(cloud).write) throw forbidden('Your Ulvarion connection may only read.');
    return integration;
  };
  return {
    async list(personId) {
      reachable();
      const integrations = listOf(personId).map(({ preset: _preset, ...record }) => record);
      return { integrations, write: stateOf(cloud).write };
    },
    async actions(personId, id) {
      const actions = actionsOf(integrationOf(personId, id));
      return { actions, unavailable: actions.length === 0 };
    },
    async permissions(personId, id) {
      return { permissions: permissionsOf(integrationOf(personId, id)) };
    },
    async setPreset(personId, id, preset) {
      const integration = writableOf(personId, id);
      if (integration.preset === null) throw new ApiFailure(409, 'no_permissions', 'This kind of integration sets no separate permissions.');
      if (permissionsOf(integration)?.presets[preset].disabled) throw new ApiFailure(409, 'preset_disabled', 'This level is not offered here.');
      setPreset(db, integration.id, preset);
      return { permissions: permissionsOf({ ...integration, preset }) };
    },
    async test(personId, id) {
      const integration = writableOf(personId, id);
      return integration.isActive ? { ok: true, message: '' } : { ok: false, message: 'Die Integration ist in Ulvarion pausiert.' };
    },
    async remove(personId, id) {
      deleteIntegration(db, writableOf(personId, id).id);
    },
    writeOf: () => stateOf(cloud).write,
  };
}
