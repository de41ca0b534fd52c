// The settings' AI sections: the maker's AI credit, the Claude key, the further providers,
// and for owners and admins the month's spend with its limit and the check model.
import { BLOCK_SIZES } from '@marn/contract/limits';
import type { SpendReport, TextPair } from '@marn/contract';
import { useEffect, useLayoutEffect, useState } from 'preact/hooks';
import { ApiError } from '../../core/api';
import { firstName, money } from '../../core/format';
import { useTranslate } from '../../core/i18n';
import { CATALOGUE, modelLabel, parseModelId, PROVIDERS, providerName } from '../../core/models';
import { isAdmin } from '../../core/selectors';
import { useStore } from '../../core/store';
import { showToast } from '../../core/toast';
import { openBilling } from '../../signin';
import { Choices } from '../../ui/choices';
import { ConfirmDialog } from '../../ui/confirm-dialog';
import { updateWorkspace } from '../actions';
import { loadSpend, removeKey, saveKey } from './ai-actions';
import { creditFailureText, keyErrorText, limitField, meter, monthName, parseLimit, spendModelId, wholeEuros } from './ai-texts';
import { FieldHint } from '../../ui/field-hint';

const FORBIDDEN: TextPair = { de: 'Nur Inhaber und Admins können Schlüssel ändern.', en: 'Only owners and admins can change keys.' };
const REMOVE: TextPair = { de: 'Entfernen', en: 'Remove' };
const NOT_REMOVED: TextPair = { de: 'Der Schlüssel wurde nicht entfernt. Versuch es noch einmal.', en: 'The key was not removed. Try again.' };
const CHECKING: TextPair = { de: 'Prüft …', en: 'Checking …' };

const codeOf = (failure: unknown) => (failure instanceof ApiError ? failure.code : 'failed');

function UlvarionSection() {
  const { t, lang } = useTranslate();
  const ai = useStore((s) => s.ulvarionAi);
  const workspace = useStore((s) => s.workspace);
  const owner = useStore((s) => s.people.find((p) => p.id === s.workspace?.ownerId));
  const [busy, setBusy] = useState(false);
  if (!ai?.available) return null;
  const credit = ai.credit;
  const mine = workspace?.role === 'owner';
  const source = mine
    ? { de: 'deinem Ulvarion-Guthaben', en: 'your Ulvarion balance' }
    : { de: `dem Ulvarion-Guthaben von ${firstName(owner?.name ?? '')}`, en: `${firstName(owner?.name ?? '')}'s Ulvarion balance` };
  const chooseBlock = async (value: string) => {
    const eur = BLOCK_SIZES.find((size) => String(size) === value);
    if (busy || eur === undefined || eur === credit?.blockEur) return;
    setBusy(true);
    if (await updateWorkspace({ aiBlockEur: eur })) {
      showToast({ de: `Marn kauft ab jetzt Blöcke von ${money(eur, 'de')}.`, en: `Marn buys blocks of ${money(eur, 'en')} from now on.` });
    }
    setBusy(false);
  };
  return (
    <div class="ai-block" id="ulvarion-ai">
      <h3>{t({ de: 'KI über Ulvarion', en: 'AI via Ulvarion' })}</h3>
      <p class="field-hint">
        {t({
          de: `Eure Bots denken auch ohne eigenen Schlüssel: mit Claude und vielen weiteren Modellen über Ulvarion, bezahlt aus ${source.de}. Ihr zahlt nur, was die Bots lesen und schreiben. Den Preis jedes Modells seht ihr, bevor ihr es im Steckbrief eines Bots wählt. Marn kauft dafür KI-Guthaben in Blöcken, jeden Kauf seht ihr in Ulvarion beim Guthaben.`,
          en: `Your bots think without a key of your own too: with Claude and many other models via Ulvarion, paid from ${source.en}. You pay only for what the bots read and write. You see each model's price before you pick it in a bot's profile. Marn buys AI credit for it in blocks, and every purchase shows in Ulvarion with the balance.`,
        })}
      </p>
      {credit && (
        <>
          <p class="ai-amount">
            <strong>{money(credit.eur, lang)}</strong> {t({ de: 'KI-Guthaben übrig', en: 'AI credit left' })}
          </p>
          {credit.failed && (
            <p class="ai-status" role="status">
              {t(creditFailureText(credit.failed))}{' '}
              {credit.eur >= 0.01
                ? t({
                    de: `Bis dahin nutzen die Bots die restlichen ${money(credit.eur, 'de')}.`,
                    en: `Until then the bots use the remaining ${money(credit.eur, 'en')}.`,
                  })
                : t({ de: 'Bis dahin antworten Bots mit Modellen über Ulvarion nicht.', en: 'Until then bots on models via Ulvarion do not answer.' })}
              {mine && (credit.failed === 'no_balance' || credit.failed === 'billing_profile') && (
                <>
                  {' '}
                  <button type="button" class="button small" onClick={() => void openBilling()}>
                    {t({ de: 'Ulvarion öffnen', en: 'Open Ulvarion' })}
                  </button>
                </>
              )}
            </p>
          )}
          <div class="ws-setting">
            <div class="ws-setting-text">
              <span>{t({ de: 'Blockgröße', en: 'Block size' })}</span>
              <small class="field-hint">
                {t({
                  de: 'So viel kauft Marn auf einmal, wenn das Guthaben fast aufgebraucht ist.',
                  en: 'This much Marn buys at once when the credit is almost used up.',
                })}
              </small>
            </div>
            <Choices
              label={t({ de: 'Blockgröße', en: 'Block size' })}
              value={String(credit.blockEur)}
              onChange={(value) => void chooseBlock(value)}
              choices={BLOCK_SIZES.map((size) => ({ value: String(size), label: wholeEuros(size, lang) }))}
            />
          </div>
          {credit.purchases.length > 0 && (
            <>
              <h4>{t({ de: 'Letzte Käufe', en: 'Recent purchases' })}</h4>
              <ul class="ai-table">
                {credit.purchases.slice(0, 8).map((p) => (
                  <li key={p.at}>
                    <span>{new Intl.DateTimeFormat(lang === 'de' ? 'de-DE' : 'en-GB', { day: 'numeric', month: 'short' }).format(new Date(p.at))}</span>
                    <span>{money(p.eur, lang)}</span>
                  </li>
                ))}
              </ul>
            </>
          )}
        </>
      )}
    </div>
  );
}

function ClaudeKeySection() {
  const { t } = useTranslate();
  const stored = useStore((s) => s.keys.find((k) => k.provider === 'anthropic'));
  const admin = useStore(isAdmin);
  const [key, setKey] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<TextPair | null>(null);
  const [removing, setRemoving] = useState(false);
  const save = async (event: Event) => {
    event.preventDefault();
    if (!key.trim() || saving) return;
    setSaving(true);
    setError(null);
    try {
      await saveKey('anthropic', key.trim());
      setKey('');
      showToast({ de: 'Schlüssel geprüft und gespeichert. Deine Claude-Bots legen jetzt los.', en: 'Key checked and saved. Your Claude bots can start now.' });
    } catch (failure) {
      setError(keyErrorText(codeOf(failure), true));
    }
    setSaving(false);
  };
  const remove = async () => {
    try {
      await removeKey('anthropic');
      showToast({
        de: 'Schlüssel entfernt. Deine Claude-Bots antworten erst wieder mit einem neuen.',
        en: 'Key removed. Your Claude bots answer again once there is a new one.',
      });
    } catch {
      showToast(NOT_REMOVED);
    }
  };
  return (
    <div class="ai-block" id="ai">
      <h3>{t({ de: 'Claude-Schlüssel', en: 'Claude key' })}</h3>
      <p class="field-hint">
        {t({
          de: 'Jeder neue Bot denkt mit Claude und rechnet direkt über diesen Schlüssel ab. Er wird geprüft, verschlüsselt gespeichert und nie wieder angezeigt. Telefonie läuft immer über Ulvarion.',
          en: 'Every new bot thinks with Claude and is billed directly through this key. It is checked, stored encrypted and never shown again. Telephony always runs through Ulvarion.',
        })}
      </p>
      {stored && (
        <p class="ai-stored">
          <span>{t({ de: `Hinterlegt, endet auf ${stored.last4}`, en: `Stored, ends in ${stored.last4}` })}</span>
          {admin && (
            <button type="button" class="button small" onClick={() => setRemoving(true)}>
              {t(REMOVE)}
            </button>
          )}
        </p>
      )}
      {admin ? (
        <form class="ai-form" onSubmit={(e) => void save(e)} autoComplete="off">
          <div class="field">
            <label for="claude-key">{t({ de: 'Claude-Schlüssel', en: 'Claude key' })}</label>
            <div class="ai-form-row">
              <input
                id="claude-key"
                type="password"
                autoComplete="off"
                spellcheck={false}
                placeholder={stored ? t({ de: 'Neuer Schlüssel', en: 'New key' }) : 'sk-ant-…'}
                aria-invalid={error ? true : undefined}
                aria-describedby={error ? 'claude-key-error' : undefined}
                value={key}
                onInput={(e) => setKey(e.currentTarget.value)}
              />
              <button type="submit" class="button primary" disabled={!key.trim() || saving}>
                {saving ? t(CHECKING) : stored ? t({ de: 'Ersetzen', en: 'Replace' }) : t({ de: 'Speichern', en: 'Save' })}
              </button>
            </div>
            {error && (
              <FieldHint id="claude-key-error" error>
                {t(error)}
              </FieldHint>
            )}
          </div>
        </form>
      ) : (
        <p class="field-hint">{t(FORBIDDEN)}</p>
      )}
      {removing && (
        <ConfirmDialog
          title={t({ de: 'Claude-Schlüssel entfernen?', en: 'Remove the Claude key?' })}
          text={t({
            de: 'Ohne Schlüssel antworten Bots mit einem Claude-Modell nicht mehr. Du kannst jederzeit einen neuen hinterlegen.',
            en: 'Without a key, bots with a Claude model stop answering. You can add a new one at any time.',
          })}
          confirmLabel={t(REMOVE)}
          onConfirm={() => void remove()}
          onClose={() => setRemoving(false)}
        />
      )}
    </div>
  );
}

function ProvidersSection() {
  const { t, lang } = useTranslate();
  const keys = useStore((s) => s.keys);
  const bots = useStore((s) => s.bots);
  const admin = useStore(isAdmin);
  const open = PROVIDERS.filter((p) => !keys.some((k) => k.provider === p.id));
  const [chosen, setChosen] = useState('');
  const [key, setKey] = useState('');
  const [baseUrl, setBaseUrl] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<{ text: TextPair; field: 'key' | 'url' } | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);
  const provider = open.find((p) => p.id === chosen) ?? open[0];
  const custom = provider?.id === 'custom';
  const stored = keys.filter((k) => k.provider !== 'anthropic');
  const count = new Intl.NumberFormat(lang === 'de' ? 'de-DE' : 'en-GB');

  const save = async (event: Event) => {
    event.preventDefault();
    if (!provider || !key.trim() || (custom && !baseUrl.trim()) || saving) return;
    setSaving(true);
    setError(null);
    try {
      const saved = await saveKey(provider.id, key.trim(), custom ? baseUrl.trim() : undefined);
      setKey('');
      setBaseUrl('');
      const name = provider.name;
      const n = count.format(saved.models.length);
      showToast({
        de: `${name.de} geprüft: ${n} Modelle. Wähle eins im Steckbrief eines Bots.`,
        en: `${name.en} checked: ${n} models. Pick one in a bot's profile.`,
      });
    } catch (failure) {
      const code = codeOf(failure);
      setError({ text: keyErrorText(code, false), field: code === 'invalid_base_url' ? 'url' : 'key' });
    }
    setSaving(false);
  };
  const remove = async (id: string) => {
    const name = providerName(id, 'de');
    try {
      await removeKey(id);
      showToast({ de: `Schlüssel für ${name} entfernt.`, en: `Key for ${providerName(id, 'en')} removed.` });
    } catch {
      showToast(NOT_REMOVED);
    }
  };
  const usersOf = (id: string) => bots.filter((b) => parseModelId(b.model.name).provider === id).length;
  const removalText = (users: number): TextPair =>
    users === 0
      ? { de: 'Kein Bot nutzt gerade ein Modell dieses Anbieters.', en: 'No bot uses a model of this provider right now.' }
      : users === 1
        ? {
            de: 'Ein Bot denkt mit einem Modell dieses Anbieters und antwortet dann nicht mehr, bis ein neuer Schlüssel da ist oder er im Steckbrief ein anderes Modell bekommt.',
            en: 'One bot thinks with a model of this provider and will stop answering until there is a new key or it gets another model in the profile.',
          }
        : {
            de: `${users} Bots denken mit einem Modell dieses Anbieters und antworten dann nicht mehr, bis ein neuer Schlüssel da ist oder sie im Steckbrief ein anderes Modell bekommen.`,
            en: `${users} bots think with a model of this provider and will stop answering until there is a new key or they get another model in the profile.`,
          };

  return (
    <div class="ai-block" id="ai-providers">
      <h3>{t({ de: 'Weitere Anbieter', en: 'Other providers' })}</h3>
      <p class="field-hint">
        {t({
          de: 'Bots können auch mit Modellen von OpenAI, Gemini, Mistral und anderen denken, jeweils über euren eigenen Schlüssel. Marn prüft ihn, lädt die Modelle und speichert ihn verschlüsselt. Was diese Anbieter kosten, steht in deren Abrechnung. Mit einem OpenAI- oder Groq-Schlüssel diktiert ihr auch in der Desktop-App.',
          en: 'Bots can also think with models from OpenAI, Gemini, Mistral and others, each through your own key. Marn checks it, loads the models and stores it encrypted. What these providers cost is in their own billing. With an OpenAI or Groq key you can also dictate in the desktop app.',
        })}
      </p>
      {stored.length > 0 && (
        <ul class="ws-rows">
          {stored.map((k) => (
            <li key={k.provider} class="ws-row">
              <span class="ws-row-text">
                <strong>{providerName(k.provider, lang)}</strong>
                <small>
                  {t({
                    de: `endet auf ${k.last4} · ${count.format(k.models.length)} Modelle`,
                    en: `ends in ${k.last4} · ${count.format(k.models.length)} models`,
                  })}
                  {k.baseUrl ? ` · ${k.baseUrl}` : ''}
                </small>
              </span>
              {admin && (
                <button type="button" class="button small" onClick={() => setRemoving(k.provider)}>
                  {t(REMOVE)}
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
      {!admin && <p class="field-hint">{t(FORBIDDEN)}</p>}
      {admin && provider && (
        <form class="ai-form" onSubmit={(e) => void save(e)} autoComplete="off">
          <div class="field">
            <label for="provider-choice">{t({ de: 'Anbieter', en: 'Provider' })}</label>
            <select
              id="provider-choice"
              value={provider.id}
              onChange={(e) => {
                setChosen(e.currentTarget.value);
                setError(null);
              }}
            >
              {open.map((p) => (
                <option key={p.id} value={p.id}>
                  {t(p.name)}
                </option>
              ))}
            </select>
          </div>
          {custom && (
            <div class="field">
              <label for="provider-url">{t({ de: 'Adresse des Servers', en: 'Server address' })}</label>
              <input
                id="provider-url"
                type="url"
                placeholder="https://llm.example.org/v1"
                aria-invalid={error?.field === 'url' ? true : undefined}
                value={baseUrl}
                onInput={(e) => setBaseUrl(e.currentTarget.value)}
              />
            </div>
          )}
          <div class="field">
            <label for="provider-key">{t({ de: `Schlüssel für ${provider.name.de}`, en: `Key for ${provider.name.en}` })}</label>
            <div class="ai-form-row">
              <input
                id="provider-key"
                type="password"
                autoComplete="off"
                spellcheck={false}
                placeholder={t(provider.placeholder)}
                aria-invalid={error?.field === 'key' ? true : undefined}
                value={key}
                onInput={(e) => setKey(e.currentTarget.value)}
              />
              <button type="submit" class="button primary" disabled={!key.trim() || (custom && !baseUrl.trim()) || saving}>
                {saving ? t(CHECKING) : t({ de: 'Prüfen und speichern', en: 'Check and save' })}
              </button>
            </div>
            {error && <FieldHint error>{t(error.text)}</FieldHint>}
          </div>
          {custom && (
            <p class="field-hint">
              {t({
                de: 'Jeder Server mit einer OpenAI-kompatiblen Schnittstelle (/chat/completions und /models), zum Beispiel vLLM, LiteLLM oder Ollama hinter https.',
                en: 'Any server with an OpenAI-compatible API (/chat/completions and /models), for example vLLM, LiteLLM or Ollama behind https.',
              })}
            </p>
          )}
        </form>
      )}
      {removing && (
        <ConfirmDialog
          title={t({ de: `Schlüssel für ${providerName(removing, 'de')} entfernen?`, en: `Remove the key for ${providerName(removing, 'en')}?` })}
          text={t(removalText(usersOf(removing)))}
          confirmLabel={t(REMOVE)}
          onConfirm={() => void remove(removing)}
          onClose={() => setRemoving(null)}
        />
      )}
    </div>
  );
}

function CheckModel() {
  const { t, lang } = useTranslate();
  const keys = useStore((s) => s.keys);
  const ai = useStore((s) => s.ulvarionAi);
  const current = useStore((s) => s.workspace?.wakeModel ?? '');
  const [saving, setSaving] = useState(false);
  const groups: { caption: string; options: { id: string; label: string }[] }[] = [];
  if (keys.some((k) => k.provider === 'anthropic'))
    groups.push({ caption: providerName('anthropic', lang), options: CATALOGUE.map((m) => ({ id: m.id, label: modelLabel(m.id, lang) })) });
  if (ai?.claude.length) {
    const via = lang === 'de' ? ' über Ulvarion' : ' via Ulvarion';
    groups.push({
      caption: providerName('ulvarion', lang),
      options: ai.claude.map((offer) => ({ id: offer.id, label: modelLabel(offer.id, lang).replace(via, '') })),
    });
  }
  for (const key of keys.filter((k) => k.provider !== 'anthropic' && k.models.length)) {
    groups.push({ caption: providerName(key.provider, lang), options: key.models.map((m) => ({ id: `${key.provider}/${m}`, label: m })) });
  }
  if (groups.length === 0) return null;
  const choose = async (id: string) => {
    setSaving(true);
    if (await updateWorkspace({ wakeModel: id || null })) showToast({ de: 'Prüfmodell gespeichert.', en: 'Check model saved.' });
    setSaving(false);
  };
  return (
    <div class="field">
      <label for="wake-model">{t({ de: 'Modell für den Dauerbetrieb', en: 'Model for always-on checks' })}</label>
      <select id="wake-model" aria-describedby="wake-model-hint" value={current} disabled={saving} onChange={(e) => void choose(e.currentTarget.value)}>
        <option value="">{t({ de: 'Automatisch: Claude Haiku, sonst das Modell des Bots', en: "Automatic: Claude Haiku, else the bot's own model" })}</option>
        {groups.map((group) => (
          <optgroup key={group.caption} label={group.caption}>
            {group.options.map((o) => (
              <option key={o.id} value={o.id}>
                {o.label}
              </option>
            ))}
          </optgroup>
        ))}
      </select>
      <p class="field-hint" id="wake-model-hint">
        {t({
          de: 'Damit prüfen Bots im Dauerbetrieb, ob etwas fällig ist. Ein kleines, günstiges Modell reicht. Erst wenn etwas ansteht, arbeitet der Bot mit seinem eigenen Modell.',
          en: 'Bots in always-on mode use it to check whether something is due. A small, cheap model is enough. Only when something is due does the bot work with its own model.',
        })}
      </p>
    </div>
  );
}

function SpendRows({ title, rows }: { title: TextPair; rows: { key: string; label: string; eur: number | null; tokens: number }[] }) {
  const { t, lang } = useTranslate();
  const tokens = new Intl.NumberFormat(lang === 'de' ? 'de-DE' : 'en-GB');
  return (
    <div>
      <h4>{t(title)}</h4>
      <ul class="ai-table">
        {rows.slice(0, 8).map((row) => (
          <li key={row.key}>
            <span>{row.label}</span>
            <span>{row.eur === null ? t({ de: `${tokens.format(row.tokens)} Tokens`, en: `${tokens.format(row.tokens)} tokens` }) : money(row.eur, lang)}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

function spendModelLabel(row: SpendReport['models'][number], lang: 'de' | 'en'): string {
  if (row.provider === 'ulvarion' && row.name) return lang === 'de' ? `${row.name} über Ulvarion` : `${row.name} via Ulvarion`;
  return modelLabel(spendModelId(row), lang);
}

function SpendSection() {
  const { t, lang } = useTranslate();
  const summary = useStore((s) => s.spend);
  const [report, setReport] = useState<SpendReport | null>(null);
  const [limit, setLimit] = useState('');
  const [saving, setSaving] = useState(false);
  const fetchReport = async () => {
    const next = await loadSpend();
    if (next) setReport(next);
    return next;
  };
  useEffect(() => {
    void fetchReport();
  }, [summary?.eur, summary?.limitEur, lang]);
  useLayoutEffect(() => setLimit(limitField(report?.limitEur ?? null, lang)), [report?.limitEur, lang]);
  if (!report) return null;
  const parsed = parseLimit(limit);
  const valid = parsed !== undefined;
  const changed = valid && parsed !== report.limitEur;
  const saveLimit = async (value: number | null) => {
    setSaving(true);
    if (await updateWorkspace({ aiLimitEur: value })) {
      showToast(
        value === null
          ? { de: 'Limit aufgehoben.', en: 'Limit removed.' }
          : { de: `Limit gespeichert: ${money(value, 'de')} im Monat.`, en: `Limit saved: ${money(value, 'en')} a month.` },
      );
      if ((await fetchReport()) && value === null) setLimit('');
    }
    setSaving(false);
  };
  const bar = report.limitEur ? meter(report.eur, report.limitEur) : null;
  return (
    <div class="ai-block" id="ai-spend">
      <h3>{t({ de: `KI-Kosten im ${monthName(report.month, 'de')}`, en: `AI spend in ${monthName(report.month, 'en')}` })}</h3>
      <p class="field-hint">
        {t({
          de: 'Was eure Bots ausgegeben haben: über eigene Schlüssel zu den Listenpreisen, in Euro umgerechnet, und über Ulvarion zum Preis beim Modell. Am Limit hören alle Bots auf zu antworten, bis zum nächsten Monat oder bis ihr es anhebt.',
          en: 'What your bots spent: through your own keys at list prices, converted to euros, and via Ulvarion at the price shown with the model. At the limit all bots stop answering until next month or until you raise it.',
        })}
      </p>
      <p class="ai-amount">
        <strong>{money(report.eur, lang)}</strong>{' '}
        {report.limitEur === null
          ? t({ de: 'ohne Limit', en: 'no limit' })
          : t({ de: `von ${money(report.limitEur, 'de')} Limit`, en: `of a ${money(report.limitEur, 'en')} limit` })}
      </p>
      {bar && report.limitEur !== null && (
        <div
          class={`ai-meter ${bar.tone}`}
          role="meter"
          aria-label={t({ de: 'Verbrauch des Limits', en: 'Use of the limit' })}
          aria-valuemin={0}
          aria-valuemax={report.limitEur}
          aria-valuenow={Math.min(report.eur, report.limitEur)}
        >
          <span style={{ width: `${bar.percent}%` }} />
        </div>
      )}
      {report.ulvarion && (
        <p class="field-hint">
          {report.ulvarion.defaultLimitEur === null
            ? t({ de: `Davon KI über Ulvarion: ${money(report.ulvarion.eur, 'de')}.`, en: `Of that AI via Ulvarion: ${money(report.ulvarion.eur, 'en')}.` })
            : t({
                de: `Davon KI über Ulvarion: ${money(report.ulvarion.eur, 'de')} von ${money(report.ulvarion.defaultLimitEur, 'de')} im Monat, solange ihr kein eigenes Limit setzt. Ein eigenes Limit gilt für alles.`,
                en: `Of that AI via Ulvarion: ${money(report.ulvarion.eur, 'en')} of ${money(report.ulvarion.defaultLimitEur, 'en')} a month while you set no limit of your own. A limit of your own covers everything.`,
              })}
        </p>
      )}
      {report.unpricedTokens > 0 && (
        <p class="field-hint">
          {t({
            de: `Dazu ${new Intl.NumberFormat('de-DE').format(report.unpricedTokens)} Tokens bei anderen Anbietern, deren Preise Marn nicht kennt.`,
            en: `Plus ${new Intl.NumberFormat('en-GB').format(report.unpricedTokens)} tokens with other providers whose prices Marn does not know.`,
          })}
        </p>
      )}
      {report.bots.length > 0 && (
        <div class="ai-tables">
          <SpendRows
            title={{ de: 'Nach Bot', en: 'By bot' }}
            rows={report.bots.map((b) => ({ key: b.botId, label: b.name ?? t({ de: 'Gelöschter Bot', en: 'Deleted bot' }), eur: b.eur, tokens: b.tokens }))}
          />
          <SpendRows
            title={{ de: 'Nach Modell', en: 'By model' }}
            rows={report.models.map((m) => ({ key: `${m.provider}/${m.model}`, label: spendModelLabel(m, lang), eur: m.eur, tokens: m.tokens }))}
          />
        </div>
      )}
      <form
        class="ai-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (changed && !saving) void saveLimit(parsed ?? null);
        }}
      >
        <div class="field">
          <label for="spend-limit">{t({ de: 'Monatslimit', en: 'Monthly limit' })}</label>
          <div class="ai-form-row">
            <input
              id="spend-limit"
              type="text"
              inputMode="decimal"
              placeholder={t({ de: 'kein Limit', en: 'no limit' })}
              aria-invalid={valid ? undefined : true}
              aria-describedby="spend-limit-hint"
              value={limit}
              onInput={(e) => setLimit(e.currentTarget.value)}
            />
            <span>EUR</span>
            <button type="submit" class="button primary" disabled={!changed || saving}>
              {t({ de: 'Limit speichern', en: 'Save limit' })}
            </button>
            {report.limitEur !== null && (
              <button type="button" class="button" disabled={saving} onClick={() => void saveLimit(null)}>
                {t({ de: 'Aufheben', en: 'Remove' })}
              </button>
            )}
          </div>
          <FieldHint id="spend-limit-hint" error={!valid}>
            {valid
              ? t({
                  de: 'Bei 80 % bekommen Inhaber und Admins einen Hinweis. Leer lassen für kein Limit.',
                  en: 'Owners and admins get a notice at 80 %. Leave empty for no limit.',
                })
              : t({ de: 'Gib einen Betrag zwischen 1 und 100.000 Euro ein.', en: 'Enter an amount between 1 and 100,000 euros.' })}
          </FieldHint>
        </div>
      </form>
      <CheckModel />
    </div>
  );
}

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
