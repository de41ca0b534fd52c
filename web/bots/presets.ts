// The jobs a new bot starts from, and the rules for bot names.
import { BOT_NAME_MAX } from '@marn/contract/limits';
import type { Lang, Shape, TextPair } from '@marn/contract';

export interface RolePreset {
  id: 'dev' | 'phone' | 'research' | 'assistant' | 'support' | 'own';
  label: TextPair;
  shape: Shape;
  color: string;
  instructions: TextPair;
}

/** In the order of the job buttons. */
export const ROLE_PRESETS: RolePreset[] = [
  {
    id: 'dev',
    label: { de: 'Entwicklung', en: 'Engineering' },
    shape: 'square',
    color: '#6f95ff',
    instructions: {
      de: 'Du arbeitest in unseren Repos. Schreib Tests vor dem Fix und frag, bevor du Daten löschst oder etwas veröffentlichst.',
      en: 'You work in our repos. Write tests before the fix and ask before deleting data or publishing anything.',
    },
  },
  {
    id: 'phone',
    label: { de: 'Telefon', en: 'Phone' },
    shape: 'blob',
    color: '#3fcf8a',
    instructions: {
      de: 'Du telefonierst für uns. Fass nach jedem Gespräch kurz zusammen, was vereinbart wurde, und sag nichts über 500 € zu, ohne zu fragen.',
      en: 'You make calls for us. After every call sum up briefly what was agreed, and commit to nothing above 500 € without asking.',
    },
  },
  {
    id: 'research',
    label: { de: 'Recherche', en: 'Research' },
    shape: 'flower',
    color: '#f2a13a',
    instructions: {
      de: 'Recherchiere gründlich und nenne immer die Quelle mit Link und Datum.',
      en: 'Research thoroughly and always cite the source with link and date.',
    },
  },
  {
    id: 'assistant',
    label: { de: 'Assistenz', en: 'Assistant' },
    shape: 'star',
    color: '#b394ff',
    instructions: {
      de: 'Du hältst mir den Rücken frei: Termine, Erinnerungen, kurze Antworten. Frag nach, wenn etwas unklar ist.',
      en: 'You keep my back free: appointments, reminders, short answers. Ask when something is unclear.',
    },
  },
  {
    id: 'support',
    label: { de: 'Support', en: 'Support' },
    shape: 'drop',
    color: '#ff8fb1',
    instructions: {
      de: 'Beantworte Kundenanfragen freundlich und eskaliere Reklamationen an das Team.',
      en: 'Answer customer requests kindly and escalate complaints to the team.',
    },
  },
  { id: 'own', label: { de: 'Eigene Rolle', en: 'Own role' }, shape: 'cloud', color: '#4fd1e8', instructions: { de: '', en: '' } },
];

/** Drops every character that is not a letter (any script), a digit 0 to 9, `_` or `-`, and cuts to 16. */
export function filterName(typed: string): string {
  return [...typed.replace(/[^\p{L}0-9_-]/gu, '')].slice(0, BOT_NAME_MAX).join('');
}

/** Whether another bot has this name, without regard to case; blank names never clash. */
export function nameTaken(bots: { id: string; name: string }[], name: string, exceptId = ''): boolean {
  const wanted = name.trim().toLowerCase();
  return wanted !== '' && bots.some((b) => b.id !== exceptId && b.name.toLowerCase() === wanted);
}

/** The job a new bot is created with: the own text, or the preset's label in the interface language. */
export function jobOf(preset: RolePreset, ownRole: string, lang: Lang): string {
  return preset.id === 'own' ? ownRole.trim() : preset.label[lang];
}

/** Keeps only what a bot's name may hold, also in the field itself. */
export function onNameInput(event: Event, set: (name: string) => void): void {
  const field = event.currentTarget as HTMLInputElement;
  const name = filterName(field.value);
  if (field.value !== name) field.value = name;
  set(name);
}
