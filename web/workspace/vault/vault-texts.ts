// The vault's rules for names and values, and the words for an entry's facts.
import { VAULT_LIMIT, VAULT_NAME_MAX, VAULT_VALUE_MIN, vaultNameProblem } from '@marn/contract/limits';
import type { TextPair } from '@marn/contract';
import { ApiError } from '../../core/api';
import { errorText } from '../../core/toast';

/** What the name field keeps of what was typed: capitals, one `_` for each run of spaces, dots and hyphens, at most 64 characters. */
export function normalizeName(typed: string): string {
  return typed
    .toUpperCase()
    .replace(/[\s.-]+/g, '_')
    .replace(/[^A-Z0-9_]/g, '')
    .slice(0, VAULT_NAME_MAX);
}

/** The first rule the name breaks, in the order they are checked. */
export function nameError(name: string, taken: string): TextPair | undefined {
  if (!name) return { de: 'Gib dem Eintrag einen Namen.', en: 'Give the entry a name.' };
  const problem = vaultNameProblem(name);
  if (problem === 'invalid_name') {
    return {
      de: `Großbuchstaben, Ziffern und _, mit einem Buchstaben vorn, 2 bis ${VAULT_NAME_MAX} Zeichen.`,
      en: `Capital letters, digits and _, starting with a letter, 2 to ${VAULT_NAME_MAX} characters.`,
    };
  }
  if (problem === 'reserved_name')
    return { de: 'Diesen Namen braucht der Rechner selbst. Nimm einen anderen.', en: 'The computer needs this name itself. Choose another.' };
  if (name === taken) return { de: 'Diesen Namen gibt es im Tresor schon.', en: 'This name is already in the vault.' };
  return undefined;
}

export function valueError(value: string, isNew: boolean): TextPair | undefined {
  if (isNew && !value) return { de: 'Füge den Wert ein, etwa den Token.', en: 'Paste the value, such as the token.' };
  if (value && value.length < VAULT_VALUE_MIN) {
    return { de: `Der Wert ist zu kurz, mindestens ${VAULT_VALUE_MIN} Zeichen.`, en: `The value is too short, at least ${VAULT_VALUE_MIN} characters.` };
  }
  return undefined;
}

/** A failure's text, with the workspace's limit named when it was reached. */
export function limitText(failure: unknown, fallback: TextPair): TextPair {
  if (failure instanceof ApiError && failure.code === 'limit_reached') {
    return {
      de: `${fallback.de} Ein Workspace hat höchstens ${VAULT_LIMIT} Einträge im Tresor.`,
      en: `${fallback.en} A workspace has at most ${VAULT_LIMIT} vault entries.`,
    };
  }
  return errorText(failure, fallback);
}
