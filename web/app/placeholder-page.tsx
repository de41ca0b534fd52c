// A page whose content comes later: its title alone.
import type { TextPair } from '@marn/contract';
import { useTranslate } from '../core/i18n';

export function PlaceholderPage({ title }: { title: TextPair }) {
  const { t } = useTranslate();
  return (
    <div class="page-content">
      <h1 class="page-title">{t(title)}</h1>
    </div>
  );
}
