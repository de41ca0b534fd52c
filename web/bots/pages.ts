// Every bots page, gathered so that the bundler makes one file of them.
export { BotPage } from './bot-page';
export { BotsPage } from './bots-page';
export { NewBotPage } from './new-bot-page';
