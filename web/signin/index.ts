export { openBilling, RETURN_PATH, runSignInStartup, startSignIn } from './flow';
export { LoadingScreen } from './loading-screen';
export { SignInScreen } from './signin-screen';
export { ReadOnlyNotice } from './read-only-notice';
