#pragma once
// The crossover scorer's arithmetic on natural-log masses.
namespace velmoran::CrossoverScorer {

// ln(e^a + e^b), minus infinity when both are.
float logSum(float a, float b);

}  // namespace velmoran::CrossoverScorer
