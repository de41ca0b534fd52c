// The first steps of a new workspace, and which of them are done.
import type { TextPair } from '@marn/contract';
import { isAdmin } from '../core/selectors';
import type { State } from '../core/store';

export interface ChecklistStep {
  key: 'ai' | 'bot' | 'computer' | 'phone' | 'team';
  done: boolean;
  optional: boolean;
  title: TextPair;
  text: TextPair;
  href: string;
}

/** What the steps are made of. */
export const CHECKLIST_FIELDS = ['keys', 'bots', 'computers', 'people', 'ulvarionAi', 'workspace'] as const;
type ChecklistSource = Pick<State, (typeof CHECKLIST_FIELDS)[number]>;

function aiStep(s: ChecklistSource): ChecklistStep {
  if (s.ulvarionAi?.available === true) {
    return {
      key: 'ai',
      done: s.keys.length > 0 || s.bots.some((b) => b.model.name.startsWith('ulvarion/')),
      optional: false,
      title: { de: 'Wählen, womit deine Bots denken', en: 'Choose what your bots think with' },
      text: {
        de: 'Über Ulvarion, bezahlt aus dem Ulvarion-Guthaben, oder mit einem eigenen Schlüssel.',
        en: 'Via Ulvarion, paid from the Ulvarion balance, or with a key of your own.',
      },
      href: '/settings#ulvarion-ai',
    };
  }
  return {
    key: 'ai',
    done: s.keys.some((k) => k.provider === 'anthropic'),
    optional: false,
    title: { de: 'Claude-Schlüssel hinterlegen', en: 'Add a Claude key' },
    text: isAdmin(s)
      ? { de: 'Damit denken deine Bots. Abgerechnet wird direkt über deinen Schlüssel.', en: 'This is how your bots think. Billed directly through your key.' }
      : { de: 'Darum kümmert sich der Inhaber oder ein Admin.', en: 'The owner or an admin takes care of this.' },
    href: '/settings#ai',
  };
}

export function checklist(s: ChecklistSource): ChecklistStep[] {
  return [
    aiStep(s),
    {
      key: 'bot',
      done: s.bots.length > 0,
      optional: false,
      title: { de: 'Ersten Bot anlegen', en: 'Create a first bot' },
      text: { de: 'Ein Name, eine Aufgabe, ein Gesicht.', en: 'A name, a job, a face.' },
      href: '/bots/new',
    },
    {
      key: 'computer',
      done: s.computers.length > 0,
      optional: true,
      title: { de: 'Rechner verbinden', en: 'Connect a computer' },
      text: { de: 'Dann programmiert und testet ein Bot in Docker auf deinem Gerät.', en: 'Then a bot codes and tests in Docker on your device.' },
      href: '/computers',
    },
    {
      key: 'phone',
      done: s.bots.some((b) => !!b.phone?.number),
      optional: true,
      title: { de: 'Einem Bot eine Nummer geben', en: 'Give a bot a number' },
      text: { de: 'Dann telefoniert er für dich, nach deiner Freigabe.', en: 'Then it makes calls for you, after your approval.' },
      href: s.bots.length ? `/bots/${s.bots[0].id}#phone` : '/bots/new',
    },
    {
      key: 'team',
      done: s.people.length > 1,
      optional: true,
      title: { de: 'Team einladen', en: 'Invite your team' },
      text: { de: 'Alle arbeiten mit derselben Marn.', en: 'Everyone works with the same marn.' },
      href: isAdmin(s) ? '/team?invite=1' : '/team',
    },
  ];
}
