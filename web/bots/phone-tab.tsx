// A bot's phone: give it one of your Ulvarion numbers, let it answer calls, switch or take
// the number, and the language and greeting it uses on the phone.
import type { BotPhone, Lang, Person, PhoneNumber, TextPair } from '@marn/contract';
import { useId, useState } from 'preact/hooks';
import { firstName, quote } from '../core/format';
import { useTranslate } from '../core/i18n';
import { personById } from '../core/selectors';
import { useFields } from '../core/store';
import type { Bot } from '../core/types';
import { ReadOnlyNotice } from '../signin';
import { Choices } from '../ui/choices';
import { ConfirmDialog } from '../ui/confirm-dialog';
import { updateBot } from './actions';
import { changeNumber, giveNumber, removeNumber } from './keep-actions';
import { type PhoneState, usePhone } from './use-phone';
import { Switch } from '../ui/switch';
import { FieldHint } from '../ui/field-hint';

/** The greeting in the bot's phone language and that language's quotation marks. */
export function greeting(botName: string, ownerFirstName: string, lang: Lang): string {
  const owner = ownerFirstName.trim();
  // Without a name the bot is simply an AI assistant, rather than one "of" nobody.
  const words =
    lang === 'de'
      ? `Hallo, hier ist ${botName}, ${owner ? `der KI-Assistent von ${owner}` : 'ein KI-Assistent'}.`
      : `Hello, this is ${botName}, ${owner ? `the AI assistant of ${owner}` : 'an AI assistant'}.`;
  return quote(words, lang);
}

/** A number as the selects list it. */
function optionText(n: PhoneNumber, t: (pair: TextPair) => string): string {
  return `${n.number}${n.label ? ` · ${n.label}` : ''}${n.outbound ? '' : t({ de: ' (kann nicht anrufen)', en: ' (cannot call out)' })}`;
}

interface NumberSelectProps {
  id: string;
  label: string;
  numbers: PhoneNumber[];
  selected: number | undefined;
  onSelect: (id: number) => void;
}

/** The person's numbers to choose from; those that cannot call out are listed but not chosen. */
function NumberSelect({ id, label, numbers, selected, onSelect }: NumberSelectProps) {
  const { t } = useTranslate();
  return (
    <>
      <label for={id} class="field-label">
        {label}
      </label>
      <select id={id} class="bots-select" value={selected ?? ''} onChange={(e) => onSelect(Number(e.currentTarget.value))}>
        {numbers.map((n) => (
          <option key={n.id} value={n.id} disabled={!n.outbound}>
            {optionText(n, t)}
          </option>
        ))}
      </select>
    </>
  );
}

interface PartProps {
  bot: Bot;
  phone: PhoneState;
}

/** A bot without a number: the person's numbers to give it one of. */
function GiveNumber({ bot, phone }: PartProps) {
  const { t } = useTranslate();
  const selectId = useId();
  const { numbers, selected, busy, error } = phone;
  return (
    <section class="bot-section">
      <p class="bot-section-intro">
        {t({
          de: `Gib ${bot.name} eine Nummer aus deinem Ulvarion-Konto. ${bot.name} ruft dann von dort an, immer erst nach deiner Freigabe, und sagt zu Beginn, dass ein KI-Assistent spricht. Die Gespräche zahlst du über dein Ulvarion-Guthaben.`,
          en: `Give ${bot.name} a number from your Ulvarion account. ${bot.name} then calls from it, always after your approval, and says at the start that an AI assistant is speaking. You pay for the calls with your Ulvarion credit.`,
        })}
      </p>
      {error && <FieldHint error>{error}</FieldHint>}
      {numbers === null ? (
        !error && <p class="bot-empty">{t({ de: 'Lädt deine Ulvarion-Nummern …', en: 'Loading your Ulvarion numbers …' })}</p>
      ) : numbers.length === 0 ? (
        <div class="empty-state bots-empty">
          <h2>{t({ de: 'Keine Nummer in deinem Ulvarion-Konto', en: 'No number in your Ulvarion account' })}</h2>
          <p>
            {t({
              de: 'Buche zuerst eine Nummer in Ulvarion, dann kannst du sie hier einem Bot geben.',
              en: 'Book a number in Ulvarion first, then you can give it to a bot here.',
            })}
          </p>
        </div>
      ) : (
        <div class="phone-give">
          <NumberSelect id={selectId} label={t({ de: 'Nummer', en: 'Number' })} numbers={numbers} selected={selected} onSelect={phone.select} />
          <button
            type="button"
            class="button primary"
            disabled={selected === undefined || busy !== null}
            onClick={() =>
              selected !== undefined &&
              void phone.run('give', { de: 'Die Nummer wurde nicht eingerichtet.', en: 'The number was not set up.' }, () => giveNumber(bot.id, selected))
            }
          >
            {busy === 'give' ? t({ de: 'Richtet ein …', en: 'Setting up …' }) : t({ de: 'Nummer geben', en: 'Give the number' })}
          </button>
        </div>
      )}
    </section>
  );
}

interface NumberProps extends PartProps {
  number: BotPhone;
  owner: Person | undefined;
  own: boolean;
}

/** The bot's number, whose it is, and for its owner the switch to answer calls. */
function NumberCard({ bot, phone, number, owner, own }: NumberProps) {
  const { t } = useTranslate();
  const switchTitle = useId();
  return (
    <section class="bot-section">
      <div class="phone-card">
        <strong>{number.number}</strong>
        <span>
          {t(number.inbound ? { de: 'ruft an und nimmt Anrufe an', en: 'calls and answers calls' } : { de: 'ruft an', en: 'places calls' })}
          {' · '}
          {own
            ? t({ de: 'deine Nummer', en: 'your number' })
            : owner
              ? t({ de: `Nummer von ${owner.name}`, en: `number of ${owner.name}` })
              : t({ de: 'Nummer von einem früheren Mitglied', en: 'number of a former member' })}
        </span>
        {number.inbound && <span class="bot-badge">{t({ de: 'nimmt an', en: 'answers' })}</span>}
      </div>
      {phone.error && <FieldHint error>{phone.error}</FieldHint>}
      {!own ? (
        <p class="bot-section-intro">
          {t({
            de: `Nur ${owner ? firstName(owner.name) : 'wem die Nummer gehört'} kann sie ändern und die Anrufe freigeben, weil sie über dieses Ulvarion-Konto laufen.`,
            en: `Only ${owner ? firstName(owner.name) : 'the owner of the number'} can change it and approve the calls, because they run through that Ulvarion account.`,
          })}
        </p>
      ) : (
        <div class="ability">
          <span class="ability-text">
            <strong id={switchTitle}>{t({ de: 'Anrufe annehmen', en: 'Answer calls' })}</strong>
            <span>
              {t({
                de: `Ruft jemand ${number.number} an, meldet sich ${bot.name}, notiert Name, Anliegen und Rückrufnummer und schreibt dir danach im Chat. Ausgeschaltet bekommt die Nummer ihren vorigen Sprachagenten zurück.`,
                en: `When someone calls ${number.number}, ${bot.name} answers, notes name, request and callback number and writes to you in the chat afterwards. Turned off, the number gets its previous voice agent back.`,
              })}
            </span>
          </span>
          <span class="ability-action">
            <Switch
              checked={number.inbound}
              disabled={phone.busy !== null}
              labelledBy={switchTitle}
              onChange={(on) => void phone.run('inbound', { de: 'Nicht geändert.', en: 'Not changed.' }, () => changeNumber(bot.id, { inbound: on }))}
            />
          </span>
        </div>
      )}
    </section>
  );
}

/** The language the bot speaks on the phone and the greeting it opens with. */
function PhoneVoice({ bot, ownerFirst }: { bot: Bot; ownerFirst: string }) {
  const { t } = useTranslate();
  return (
    <>
      <section class="bot-section">
        <h2>{t({ de: 'Sprache am Telefon', en: 'Language on the phone' })}</h2>
        <Choices
          label={t({ de: 'Sprache am Telefon', en: 'Language on the phone' })}
          choices={[
            { value: 'de', label: 'Deutsch' },
            { value: 'en', label: 'English' },
          ]}
          value={bot.lang}
          onChange={(lang) => void updateBot(bot.id, { lang })}
        />
      </section>
      <section class="bot-section">
        <h2>{t({ de: `So meldet sich ${bot.name}`, en: `How ${bot.name} opens` })}</h2>
        <p class="phone-greeting" lang={bot.lang}>
          {greeting(bot.name, ownerFirst, bot.lang)}
        </p>
        <p class="field-hint">
          {t({
            de: 'Dass ein KI-Assistent spricht, sagt der Bot immer zuerst. Das lässt sich nicht abschalten.',
            en: 'The bot always says first that an AI assistant is speaking. This cannot be turned off.',
          })}
        </p>
      </section>
    </>
  );
}

/** For the number's owner: switch to another of their numbers, or take the number away. */
function NumberActions({ bot, phone, number }: PartProps & { number: BotPhone }) {
  const { t } = useTranslate();
  const selectId = useId();
  const [confirming, setConfirming] = useState(false);
  const { numbers, selected, busy } = phone;
  return (
    <>
      <section class="bot-section phone-actions">
        {numbers && numbers.length > 1 && (
          <div class="phone-give">
            <NumberSelect
              id={`${selectId}-other`}
              label={t({ de: 'Andere Nummer', en: 'Other number' })}
              numbers={numbers}
              selected={selected}
              onSelect={phone.select}
            />
            <button
              type="button"
              class="button"
              disabled={selected === undefined || selected === number.numberId || busy !== null}
              onClick={() =>
                selected !== undefined &&
                void phone.run('switch', { de: 'Die Nummer wurde nicht gewechselt.', en: 'The number was not changed.' }, () =>
                  changeNumber(bot.id, { numberId: selected }),
                )
              }
            >
              {t({ de: 'Wechseln', en: 'Switch' })}
            </button>
          </div>
        )}
        <button type="button" class="button danger" disabled={busy !== null} onClick={() => setConfirming(true)}>
          {t({ de: 'Nummer entfernen', en: 'Remove number' })}
        </button>
      </section>
      {confirming && (
        <ConfirmDialog
          title={t({ de: `${bot.name} die Nummer wegnehmen?`, en: `Take the number away from ${bot.name}?` })}
          text={t({
            de: `${bot.name} kann danach nicht mehr anrufen. Die Nummer bleibt in deinem Ulvarion-Konto und bekommt ihren vorigen Sprachagenten zurück. Bisherige Anrufe und Mitschriften bleiben im Chat.`,
            en: `${bot.name} can no longer place calls. The number stays in your Ulvarion account and gets its previous voice agent back. Past calls and transcripts stay in the chat.`,
          })}
          confirmLabel={t({ de: 'Nummer entfernen', en: 'Remove number' })}
          onConfirm={() => void phone.run('remove', { de: 'Die Nummer wurde nicht entfernt.', en: 'The number was not removed.' }, () => removeNumber(bot.id))}
          onClose={() => setConfirming(false)}
        />
      )}
    </>
  );
}

export function PhoneTab({ bot }: { bot: Bot }) {
  const s = useFields('me', 'people', 'hubWrite');
  const number = bot.phone;
  const own = !number || number.ownerId === s.me;
  const phone = usePhone(bot.id, own);
  const owner = personById(s, number ? number.ownerId : s.me);

  return (
    <>
      {own && !s.hubWrite && (
        <ReadOnlyNotice
          body={{
            de: 'Für Nummern und Anrufe braucht Marn „Lesen und ändern“. Melde dich neu an und wähle das bei Ulvarion unter Zugriff.',
            en: 'For numbers and calls Marn needs “Read and change”. Sign in again and choose it under Access at Ulvarion.',
          }}
        />
      )}
      {number ? <NumberCard bot={bot} phone={phone} number={number} owner={owner} own={own} /> : <GiveNumber bot={bot} phone={phone} />}
      <PhoneVoice bot={bot} ownerFirst={owner ? firstName(owner.name) : ''} />
      {number && own && <NumberActions bot={bot} phone={phone} number={number} />}
    </>
  );
}
