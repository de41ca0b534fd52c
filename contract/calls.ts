// Phone calls and dictation.
import Type from 'typebox';
import { Call } from './records.js';

export const GetCall = { answer: Type.Object({ call: Call }) };

/** The answer to a dictation: the recording's text, empty when nothing was understood. */
export const Transcribe = { answer: Type.Object({ text: Type.String() }) };
