// Phone calls and dictation: the calls that are not records of their own.
import Type from 'typebox';

/** The answer to a dictation: the recording's text, empty when nothing was understood. */
export const Transcribe = { answer: Type.Object({ text: Type.String() }) };
