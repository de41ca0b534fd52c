// Words and the failure code shared by the two key sections.
import type { TextPair } from '@marn/contract';
import { ApiError } from '../../../core/api';

export const FORBIDDEN: TextPair = { de: 'Nur Inhaber und Admins können Schlüssel ändern.', en: 'Only owners and admins can change keys.' };
export const REMOVE: TextPair = { de: 'Entfernen', en: 'Remove' };
export const NOT_REMOVED: TextPair = { de: 'Der Schlüssel wurde nicht entfernt. Versuch es noch einmal.', en: 'The key was not removed. Try again.' };
export const CHECKING: TextPair = { de: 'Prüft …', en: 'Checking …' };

export const codeOf = (failure: unknown) => (failure instanceof ApiError ? failure.code : 'failed');
