// The model field of a bot: how the model is paid (the maker's AI or a key of the
// workspace), the Claude models, the further models, and warnings when the bot's
// model cannot answer.
import type { ProviderKey, TextPair, UlvarionAi } from '@marn/contract';
import { useEffect, useId, useState } from 'preact/hooks';
import { firstName } from '../core/format';
import { useTranslate } from '../core/i18n';
import { isAdmin, personById } from '../core/selectors';
import { useFields } from '../core/store';
import { Choices } from '../ui/choices';
import { Link } from '../ui/link';
import { LIST_NOTE, ModelList, ModelOption } from './model-list';
import { CATALOGUE, loadUlvarionModels, modelLabelPair, parseModelId, PROVIDERS, pricePair, providerName } from '../core/models';
import './models.css';

export type PayMode = 'ulvarion' | 'own';

export interface PickerProps {
  /** The bot's name as shown in the texts. */
  botName: string;
  creatorId: string;
  value: string;
  onChange: (model: string) => void;
  locked: boolean;
}

export const PRICE_NOTE: TextPair = {
  de: 'Preise je 1 Million Tokens. Ein Token ist ein Stück Text, meist ein Wortteil. Eingabe ist, was der Bot liest: Nachrichten, Verlauf und Dateien. Ausgabe ist, was er schreibt.',
  en: 'Prices per million tokens. A token is a piece of text, usually part of a word. Input is what the bot reads: messages, history and files. Output is what it writes.',
};

/** A sentence that begins with a bot's name written in lower case ("your bot") begins with a capital. */
const sentence = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** What the picker knows about the current model in this workspace. */
export function modelSituation(value: string, keys: ProviderKey[], ai: UlvarionAi | null) {
  const usable = ai?.available === true;
  const { provider } = parseModelId(value);
  const keyMissing = provider !== 'ulvarion' && !keys.some((k) => k.provider === provider);
  const stranded = provider === 'ulvarion' && !usable;
  const twin = provider === 'anthropic' ? ai?.claude.find((o) => o.model === value)?.id : undefined;
  return { usable, provider, keyMissing, stranded, twin };
}

/** The pay mode the picker opens with. */
export function initialPayMode(value: string, keys: ProviderKey[], ai: UlvarionAi | null): PayMode {
  const { provider, keyMissing, usable } = modelSituation(value, keys, ai);
  return provider === 'ulvarion' || (keyMissing && usable) ? 'ulvarion' : 'own';
}

/** The providers besides Anthropic whose key offered at least one model, in the table's order. */
export function keyedProviders(keys: ProviderKey[]): ProviderKey[] {
  return PROVIDERS.map((p) => keys.find((k) => k.provider === p.id && k.models.length > 0)).filter((k) => k !== undefined);
}

export function ModelPicker({ botName, creatorId, value, onChange, locked }: PickerProps) {
  const { t } = useTranslate();
  const s = useFields('keys', 'ulvarionAi', 'ulvarionModels', 'people', 'me', 'workspace');
  const situation = modelSituation(value, s.keys, s.ulvarionAi);
  const { usable, keyMissing, stranded, twin } = situation;
  const [mode, setMode] = useState<PayMode>(() => initialPayMode(value, s.keys, s.ulvarionAi));
  const payMode: PayMode = usable ? mode : 'own';
  const ai = s.ulvarionAi;
  const label = modelLabelPair(value);
  const bot = botName;

  const wantsFurther = payMode === 'ulvarion' && ai?.more === true;
  // A failed load shows the list's try-later text instead of loading forever; showing it again tries again.
  const [furtherFailed, setFurtherFailed] = useState(false);
  useEffect(() => {
    if (!wantsFurther) return;
    let shown = true;
    setFurtherFailed(false);
    void loadUlvarionModels().then((loaded) => shown && setFurtherFailed(!loaded));
    return () => {
      shown = false;
    };
  }, [wantsFurther]);

  const switchMode = (next: PayMode) => {
    setMode(next);
    if (next === 'ulvarion' && twin) onChange(twin);
    const offer = ai?.claude.find((o) => o.id === value);
    if (next === 'own' && value.startsWith('ulvarion/claude-') && offer && s.keys.some((k) => k.provider === 'anthropic')) onChange(offer.model);
  };

  const creator = personById(s, creatorId);
  const owner = s.workspace && s.workspace.ownerId !== s.me ? personById(s, s.workspace.ownerId) : undefined;

  let explanation: TextPair;
  if (locked) {
    explanation = creator
      ? {
          de: `Nur ${firstName(creator.name)} oder ein Admin kann das Modell ändern, denn es bestimmt, was der Workspace dafür bezahlt.`,
          en: `Only ${firstName(creator.name)} or an admin can change the model, because it sets what the workspace pays for it.`,
        }
      : {
          de: 'Nur ein Admin kann das Modell ändern, denn es bestimmt, was der Workspace dafür bezahlt.',
          en: 'Only an admin can change the model, because it sets what the workspace pays for it.',
        };
  } else if (payMode === 'ulvarion') {
    const source = owner
      ? { de: `dem Ulvarion-Guthaben von ${firstName(owner.name)}`, en: `${firstName(owner.name)}'s Ulvarion balance` }
      : { de: 'deinem Ulvarion-Guthaben', en: 'your Ulvarion balance' };
    explanation = {
      de: `Damit denkt ${bot} ohne eigenen Schlüssel. Bezahlt wird nur, was ${bot} liest und schreibt, aus ${source.de}.`,
      en: `${bot} thinks with it without a key of your own. You pay only for what ${bot} reads and writes, from ${source.en}.`,
    };
  } else {
    explanation = {
      de: `Damit denkt ${bot}. Bezahlt wird jede Antwort über den Schlüssel des Workspaces beim jeweiligen Anbieter.`,
      en: `${bot} thinks with it. Every answer is paid through the workspace's key with that provider.`,
    };
  }

  return (
    <fieldset class="model-picker" disabled={locked}>
      <legend>{t({ de: 'Modell', en: 'Model' })}</legend>
      <p class="field-hint">{sentence(t(explanation))}</p>
      {stranded && (
        <p class="model-warning" role="status">
          {t({
            de: `Gerade eingestellt: ${label.de}. Modelle über Ulvarion sind gerade nicht verfügbar, deshalb antwortet ${bot} nicht. Wähle ein Modell mit eigenem Schlüssel.`,
            en: `Set now: ${label.en}. Models via Ulvarion are not available right now, so ${bot} does not answer. Pick a model with a key of your own.`,
          })}
        </p>
      )}
      {keyMissing && (
        <p class="model-warning" role="status">
          {t({
            de: `Gerade eingestellt: ${label.de} mit eigenem Schlüssel. Der Schlüssel fehlt im Workspace, deshalb antwortet ${bot} nicht. `,
            en: `Set now: ${label.en} with a key of your own. The workspace has no such key, so ${bot} does not answer. `,
          })}
          {twin && !locked ? (
            <button type="button" class="link-button" onClick={() => switchMode('ulvarion')}>
              {t({ de: `${label.de} über Ulvarion nutzen`, en: `Use ${label.en} via Ulvarion` })}
            </button>
          ) : usable ? (
            t({
              de: 'Wähle ein Modell über Ulvarion oder hinterlege den Schlüssel in den Einstellungen.',
              en: 'Pick a model via Ulvarion or add the key in the settings.',
            })
          ) : (
            <Link href={situation.provider === 'anthropic' ? '/settings#ai' : '/settings#ai-providers'}>
              {t({ de: 'Schlüssel in den Einstellungen hinterlegen', en: 'Add the key in the settings' })}
            </Link>
          )}
        </p>
      )}
      {usable && (
        <div class="model-pay">
          <span class="model-pay-label" aria-hidden="true">
            {t({ de: 'Wie bezahlt wird', en: 'How it is paid' })}
          </span>
          <Choices
            label={t({ de: 'Wie bezahlt wird', en: 'How it is paid' })}
            choices={[
              { value: 'ulvarion', label: t({ de: 'Über Ulvarion', en: 'Via Ulvarion' }) },
              { value: 'own', label: t({ de: 'Eigener Schlüssel', en: 'Own key' }) },
            ]}
            value={payMode}
            onChange={switchMode}
          />
        </div>
      )}
      {payMode === 'ulvarion' && ai ? (
        <UlvarionModels ai={ai} value={value} onChange={onChange} locked={locked} admin={isAdmin(s)} failed={furtherFailed} />
      ) : (
        <OwnKeyModels
          keys={s.keys}
          value={value}
          onChange={onChange}
          locked={locked}
          offerFurther={usable && ai?.more === true}
          onUlvarion={() => switchMode('ulvarion')}
        />
      )}
    </fieldset>
  );
}

interface PartProps {
  value: string;
  onChange: (model: string) => void;
  locked: boolean;
}

function UlvarionModels({ ai, value, onChange, locked, admin, failed }: PartProps & { ai: UlvarionAi; admin: boolean; failed: boolean }) {
  const { t, lang } = useTranslate();
  const group = useId();
  const further = useFields('ulvarionModels').ulvarionModels;
  const offers = CATALOGUE.flatMap((model) => {
    const offer = ai.claude.find((o) => o.model === model.id);
    return offer ? [{ model, offer }] : [];
  });
  return (
    <>
      {ai.claude.length > 0 && (
        <fieldset class="model-cards">
          <legend>{t({ de: 'Claude über Ulvarion', en: 'Claude via Ulvarion' })}</legend>
          {offers.map(({ model, offer }) => (
            <ModelOption
              key={offer.id}
              group={group}
              id={offer.id}
              title={model.name}
              body={t(model.what)}
              price={pricePair(offer.inEur, offer.outEur, lang)}
              selected={value === offer.id}
              locked={locked}
              onPick={onChange}
              layout="card"
            />
          ))}
        </fieldset>
      )}
      <p class="field-hint">{t(PRICE_NOTE)}</p>
      {ai.more && (
        <>
          <h3 class="model-subhead">{t({ de: 'Weitere Modelle', en: 'Further models' })}</h3>
          <ModelList
            label={t({ de: 'Weitere Modelle über Ulvarion', en: 'Further models via Ulvarion' })}
            items={further ? further.map((m) => ({ id: m.id, name: m.name, price: pricePair(m.inEur, m.outEur, lang) })) : failed ? [] : null}
            selected={value}
            onChange={onChange}
            locked={locked}
            note={t(LIST_NOTE)}
          />
        </>
      )}
      {admin && (
        <p class="field-hint">
          {t({ de: 'Guthaben, Blockgröße und Monatslimit stehen in den ', en: 'Credit, block size and monthly limit are in the ' })}
          <Link href="/settings#ulvarion-ai">{t({ de: 'Einstellungen', en: 'settings' })}</Link>.
        </p>
      )}
    </>
  );
}

function OwnKeyModels(props: PartProps & { keys: ProviderKey[]; offerFurther: boolean; onUlvarion: () => void }) {
  const { keys, value, onChange, locked, offerFurther, onUlvarion } = props;
  const { t, lang } = useTranslate();
  const group = useId();
  const providers = keyedProviders(keys);
  const current = parseModelId(value).provider;
  const [chosen, setChosen] = useState(() => (providers.some((k) => k.provider === current) ? current : (providers[0]?.provider ?? '')));
  const shown = providers.find((k) => k.provider === chosen) ?? providers[0];
  return (
    <>
      <fieldset class="model-cards">
        <legend>{t({ de: 'Claude-Modelle', en: 'Claude models' })}</legend>
        {CATALOGUE.map((model) => (
          <ModelOption
            key={model.id}
            group={group}
            id={model.id}
            title={model.name}
            aside={t(model.cost)}
            body={t(model.what)}
            selected={value === model.id}
            locked={locked}
            onPick={onChange}
            layout="card"
          />
        ))}
      </fieldset>
      {shown ? (
        <>
          <h3 class="model-subhead">{t({ de: 'Andere Anbieter', en: 'Other providers' })}</h3>
          {providers.length > 1 ? (
            <label class="model-provider">
              <span>{t({ de: 'Anbieter', en: 'Provider' })}</span>
              <select value={shown.provider} onChange={(e) => setChosen(e.currentTarget.value)}>
                {providers.map((k) => (
                  <option key={k.provider} value={k.provider}>
                    {providerName(k.provider, lang)}
                  </option>
                ))}
              </select>
            </label>
          ) : (
            <p class="model-provider">{providerName(shown.provider, lang)}</p>
          )}
          <ModelList
            key={shown.provider}
            label={providerName(shown.provider, lang)}
            items={shown.models.map((m) => ({ id: `${shown.provider}/${m}`, name: m }))}
            selected={value}
            onChange={onChange}
            locked={locked}
            note={t(LIST_NOTE)}
          />
        </>
      ) : (
        !locked && (
          <p class="field-hint">
            {t({
              de: 'Modelle von OpenAI, Gemini, Mistral und anderen nutzt du mit einem Schlüssel in den ',
              en: 'You use models from OpenAI, Gemini, Mistral and others with a key in the ',
            })}
            <Link href="/settings#ai-providers">{t({ de: 'Einstellungen', en: 'settings' })}</Link>.
            {offerFurther && (
              <>
                {t({ de: ' Ohne eigenen Schlüssel findest du sie unter ', en: ' Without a key of your own you find them under ' })}
                <button type="button" class="link-button" onClick={onUlvarion}>
                  {t({ de: 'Über Ulvarion', en: 'Via Ulvarion' })}
                </button>
              </>
            )}
          </p>
        )
      )}
    </>
  );
}
