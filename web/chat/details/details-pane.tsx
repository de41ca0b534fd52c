// Beside the chat: who and what it involves, in panes chosen at the top.
import type { Call, Person } from '@marn/contract';
import { useTranslate } from '../../core/i18n';
import { useStore } from '../../core/store';
import type { Bot, Chat } from '../../core/types';
import { Choices } from '../../ui/choices';
import { BotPane } from './bot-pane';
import { CallsPane } from './calls-pane';
import { ComputerPane } from './computer-pane';
import { type DetailsChoice, PANE_LABELS, botsWithComputer, panesOf, shownBot, shownPane } from './panes';
import { PeoplePane } from './people-pane';
import './details.css';

export interface DetailsPaneProps {
  chat: Chat;
  /** The member bots of the store. */
  bots: Bot[];
  /** Everyone in the workspace for a group, else the members who are people. */
  people: Person[];
  /** The chat's calls, in store order. */
  calls: Call[];
  choice: DetailsChoice;
  onChoice: (choice: DetailsChoice) => void;
}

export function DetailsPane({ chat, bots, people, calls, choice, onChoice }: DetailsPaneProps) {
  const { t } = useTranslate();
  const computerIds = useStore((s) => s.computers).map((c) => c.id);
  const panes = panesOf(chat, bots, computerIds, calls);
  const pane = shownPane(choice.pane, panes);
  const bot = shownBot(pane, choice.botId, bots);
  return (
    <div class="details-pane">
      <Choices
        label="Details"
        value={pane}
        onChange={(chosen) => onChoice({ ...choice, pane: chosen })}
        choices={panes.map((p) => ({ value: p, label: t(PANE_LABELS[p]) }))}
      />
      {pane === 'bot' && bot && <BotPane bot={bot} />}
      {pane === 'computer' && bot && <ComputerPane bot={bot} choices={botsWithComputer(bots)} onChoose={(botId) => onChoice({ ...choice, botId })} />}
      {pane === 'calls' && <CallsPane calls={calls} bot={chat.kind === 'bot' ? bots[0] : undefined} />}
      {pane === 'people' && <PeoplePane chat={chat} bots={bots} people={people} />}
    </div>
  );
}
