// The settings' AI sections: the maker's AI credit, the Claude key, the further providers,
// and for owners and admins the month's spend with its limit and the check model.
import { useTranslate } from '../../core/i18n';
import { isAdmin } from '../../core/selectors';
import { useStore } from '../../core/store';
import { ClaudeKeySection } from './ai/claude-key-section';
import { ProvidersSection } from './ai/providers-section';
import { SpendSection } from './ai/spend-section';
import { UlvarionSection } from './ai/ulvarion-section';

export function AiSections() {
  const { t } = useTranslate();
  const admin = useStore(isAdmin);
  return (
    <section class="ws-section" aria-labelledby="settings-ai">
      <h2 id="settings-ai">{t({ de: 'KI', en: 'AI' })}</h2>
      <UlvarionSection />
      <ClaudeKeySection />
      <ProvidersSection />
      {admin && <SpendSection />}
    </section>
  );
}
