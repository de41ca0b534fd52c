// The computer pane: the chosen bot's computer live, with a choice between the bots that have one.
import { ComputerPanel } from '../../computers';
import { useTranslate } from '../../core/i18n';
import type { Bot } from '../../core/types';
import { BotAvatar } from '../../ui/avatar/avatar';
import { Choices } from '../../ui/choices';

const PANEL_HEIGHT = 300;

export function ComputerPane({ bot, choices, onChoose }: { bot: Bot; choices: Bot[]; onChoose: (botId: string) => void }) {
  const { t } = useTranslate();
  return (
    <div class="details-panel">
      {choices.length > 1 && (
        <Choices
          label={t({ de: 'Bot wählen', en: 'Choose a bot' })}
          value={bot.id}
          onChange={onChoose}
          choices={choices.map((b) => ({
            value: b.id,
            label: (
              <>
                <BotAvatar bot={b} size={20} /> {b.name}
              </>
            ),
          }))}
        />
      )}
      <ComputerPanel key={bot.id} computerId={bot.computerId || undefined} botId={bot.id} height={PANEL_HEIGHT} />
    </div>
  );
}
