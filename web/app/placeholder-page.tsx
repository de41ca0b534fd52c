// A page whose content comes later: its title alone.
import { useTranslate } from '../core/i18n';
import type { TextPair } from '../core/types';

export function PlaceholderPage({ title }: { title: TextPair }) {
  const { t } = useTranslate();
  return (
    <div class="page-content">
      <h1 class="page-title">{t(title)}</h1>
    </div>
  );
}
