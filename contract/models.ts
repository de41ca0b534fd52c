// The maker's AI: its state and the further models it offers.
import Type from 'typebox';
import { UlvarionAi, UlvarionModel } from './records.js';

export const GetUlvarionAi = { answer: UlvarionAi };

export const GetUlvarionModels = { answer: Type.Object({ models: Type.Array(UlvarionModel) }) };
