// The first step of connecting a computer: its name, and what happens next.
import { COMPUTER_NAME_MAX } from '@marn/contract/limits';
import { canRunLocally } from '../core/bridge';
import { useTranslate } from '../core/i18n';

export function NameForm(props: { name: string; busy: boolean; onName: (name: string) => void; onSubmit: () => void }) {
  const { t } = useTranslate();
  return (
    <form
      id="connect-name"
      onSubmit={(e) => {
        e.preventDefault();
        props.onSubmit();
      }}
    >
      <div class="field">
        <label for="connect-name-field">{t({ de: 'Name für diesen Rechner', en: 'Name for this computer' })}</label>
        <input
          id="connect-name-field"
          value={props.name}
          maxLength={COMPUTER_NAME_MAX}
          placeholder={t({ de: 'Büro-PC', en: 'Office PC' })}
          aria-describedby="connect-name-hint"
          onInput={(e) => props.onName(e.currentTarget.value)}
        />
        <p id="connect-name-hint" class="field-hint">
          {t({
            de: 'So erscheint er bei den Bots, zum Beispiel „Büro-PC“ oder „Laptop“.',
            en: 'This is how bots see it, for example "Office PC" or "Laptop".',
          })}
        </p>
      </div>
      <p class="connect-note">
        {canRunLocally()
          ? t({
              de: 'Danach richtet die App den Runner auf diesem PC ein, oder du startest ihn mit einem Befehl auf einem anderen Rechner. Den Runner gibt es als offenen Quelltext; er wählt sich von dort aus bei Marn Cloud ein.',
              en: 'Then the app sets the runner up on this PC, or you start it with a command on another computer. The runner is open source; it dials out from there to Marn Cloud.',
            })
          : t({
              de: 'Danach bekommst du einen Schlüssel und den Befehl, der den Runner startet. Den Runner gibt es als offenen Quelltext; er wählt sich von deinem Gerät aus bei Marn Cloud ein.',
              en: 'Then you get a key and the command that starts the runner. The runner is open source; it dials out from your device to Marn Cloud.',
            })}
      </p>
    </form>
  );
}
