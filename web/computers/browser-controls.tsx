// Under the browser's picture: the controls for the person holding it, or who holds it, or the offer to take it.
import { ArrowDown, ArrowLeft, ArrowUp, Eye, EyeOff, Hand } from 'lucide-preact';
import { firstName } from '../core/format';
import { useTranslate } from '../core/i18n';
import type { BrowserState } from '../core/types';
import { takeControl } from './browser-actions';
import type { BrowserSteering } from './use-browser';

export function SteeringControls({ computerId, steering }: { computerId: string; steering: BrowserSteering }) {
  const { t } = useTranslate();
  const { busy, text, setText, textShown, setTextShown, act, typeText } = steering;
  return (
    <div class="browser-controls">
      <div class="browser-buttons">
        <button type="button" class="icon-button small" aria-label={t({ de: 'Zurück', en: 'Back' })} disabled={busy} onClick={() => act({ action: 'back' })}>
          <ArrowLeft size={16} aria-hidden="true" />
        </button>
        <button
          type="button"
          class="icon-button small"
          aria-label={t({ de: 'Nach oben scrollen', en: 'Scroll up' })}
          disabled={busy}
          onClick={() => act({ action: 'scroll', dy: -600 })}
        >
          <ArrowUp size={16} aria-hidden="true" />
        </button>
        <button
          type="button"
          class="icon-button small"
          aria-label={t({ de: 'Nach unten scrollen', en: 'Scroll down' })}
          disabled={busy}
          onClick={() => act({ action: 'scroll', dy: 600 })}
        >
          <ArrowDown size={16} aria-hidden="true" />
        </button>
        {(['Enter', 'Tab'] as const).map((key) => (
          <button key={key} type="button" class="button small" disabled={busy} onClick={() => act({ action: 'key', key })}>
            {key}
          </button>
        ))}
        <button type="button" class="button small primary browser-hand-back" onClick={() => takeControl(computerId, false)}>
          {t({ de: 'An die Bots zurückgeben', en: 'Hand back to the bots' })}
        </button>
      </div>
      <form class="browser-type" onSubmit={typeText}>
        <label class="visually-hidden" for={`type-${computerId}`}>
          {t({ de: 'Text für die Seite', en: 'Text for the page' })}
        </label>
        <input
          id={`type-${computerId}`}
          type={textShown ? 'text' : 'password'}
          value={text}
          placeholder={t({ de: 'Text für die Seite', en: 'Text for the page' })}
          autocomplete="off"
          spellcheck={false}
          onInput={(e) => setText(e.currentTarget.value)}
        />
        <button
          type="button"
          class="icon-button small"
          aria-pressed={textShown}
          aria-label={textShown ? t({ de: 'Text verbergen', en: 'Hide the text' }) : t({ de: 'Text zeigen', en: 'Show the text' })}
          onClick={() => setTextShown(!textShown)}
        >
          {textShown ? <EyeOff size={16} aria-hidden="true" /> : <Eye size={16} aria-hidden="true" />}
        </button>
        <button type="submit" class="button small" disabled={busy || !text}>
          {t({ de: 'Tippen', en: 'Type' })}
        </button>
      </form>
      <p class="browser-hint">
        {t({
          de: 'Klick ins Bild, um auf der Seite zu klicken. Für ein Feld erst hineinklicken, dann tippen. Was du hier tippst und siehst, landet nicht im Chat.',
          en: 'Click the picture to click on the page. For a field, click into it first, then type. What you type and see here does not go into the chat.',
        })}
      </p>
    </div>
  );
}

/** Who holds the browser, or the offer to take it for those who may. */
export function SteeringOffer({ computerId, state, offline }: { computerId: string; state: BrowserState | undefined; offline: boolean }) {
  const { t } = useTranslate();
  if (state?.control) {
    return (
      <p class="browser-hint">
        <Hand size={16} aria-hidden="true" />
        {t({
          de: `${firstName(state.control.name)} steuert den Browser gerade. Die Bots warten so lange.`,
          en: `${firstName(state.control.name)} is steering the browser right now. The bots wait until then.`,
        })}
      </p>
    );
  }
  if (state?.maySteer) {
    return (
      <div class="browser-take">
        <button type="button" class="button small" disabled={offline} onClick={() => takeControl(computerId, true)}>
          <Hand size={16} aria-hidden="true" />
          {t({ de: 'Steuerung übernehmen', en: 'Take control' })}
        </button>
        <p class="browser-hint">
          {t({
            de: 'Für einen Login, ein Captcha oder eine Entscheidung, die bei dir liegt. Die Bots warten so lange.',
            en: 'For a login, a captcha or a choice that is yours. The bots wait until you are done.',
          })}
        </p>
      </div>
    );
  }
  if (!state) return null;
  return (
    <p class="browser-hint">
      {t({
        de: 'Übernehmen kann den Browser, wer den Rechner verbunden hat, oder ein Admin.',
        en: 'The person who connected the computer, or an admin, can take over the browser.',
      })}
    </p>
  );
}
