// What other parts of the app use of the bots feature: its pages, fetched the first time one is opened.
export const loadBotsPage = () => import('./bots-page').then((m) => m.BotsPage);
export const loadNewBotPage = () => import('./new-bot-page').then((m) => m.NewBotPage);
export const loadBotPage = () => import('./bot-page').then((m) => m.BotPage);
