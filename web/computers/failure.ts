// Failures of the runner commands, as the page shows them.
import type { TextPair } from '@marn/contract';

const FAILURE_TEXTS: Record<string, TextPair> = {
  no_engine: { de: 'Docker ist auf diesem PC nicht mehr zu finden.', en: 'Docker can no longer be found on this PC.' },
  engine_stopped: { de: 'Docker läuft nicht mehr. Starte Docker und versuch es noch einmal.', en: 'Docker stopped. Start Docker and try again.' },
  no_files: {
    de: 'Der App fehlen die Dateien des Runners. Installiere Ulvarion Marn neu.',
    en: 'The app is missing the runner files. Reinstall Ulvarion Marn.',
  },
  build_failed: {
    de: 'Docker konnte den Runner nicht bauen, oft fehlt ihm die Internetverbindung. Die Ausgabe unten nennt den Grund.',
    en: 'Docker could not build the runner, often because it has no internet connection. The output below names the reason.',
  },
  build_timeout: {
    de: 'Das Bauen dauerte über 30 Minuten und wurde abgebrochen. Prüf die Internetverbindung und versuch es noch einmal.',
    en: 'The build took over 30 minutes and was stopped. Check the internet connection and try again.',
  },
  no_image: { de: 'Das Runner-Image fehlt. Versuch es noch einmal.', en: 'The runner image is missing. Try again.' },
  start_failed: {
    de: 'Docker hat den Runner nicht gestartet. Die Ausgabe unten nennt den Grund.',
    en: 'Docker did not start the runner. The output below names the reason.',
  },
  url_not_allowed: { de: 'Diese App verbindet Runner nur mit Marn Cloud.', en: 'This app connects runners to Marn Cloud only.' },
  invalid_input: { de: 'Der Schlüssel passt nicht. Erzeuge einen neuen.', en: 'The key does not fit. Create a new one.' },
  start_manually: {
    de: 'Starte Docker selbst, auf Linux zum Beispiel mit „sudo systemctl start docker“.',
    en: 'Start Docker yourself, on Linux for example with "sudo systemctl start docker".',
  },
  no_installer: { de: 'Hier gibt es kein Installationsprogramm. Lade Docker von der Webseite.', en: 'No installer here. Get Docker from its website.' },
};

const OTHER_FAILURE: TextPair = { de: 'Das hat nicht geklappt. Versuch es noch einmal.', en: 'That did not work. Try again.' };

export function failureText(code: string): TextPair {
  return Object.hasOwn(FAILURE_TEXTS, code) ? FAILURE_TEXTS[code] : OTHER_FAILURE;
}
