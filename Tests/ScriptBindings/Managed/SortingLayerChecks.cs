using System;
using OstraEngine;

namespace GraphicsChecks
{
    public static class SortingLayerChecks
    {
        // Every layer in the tag manager's order with its value, then lookups of unknown names and IDs.
        public static string Rows()
        {
            Report report = new Report();
            foreach (SortingLayer layer in SortingLayer.layers)
                report.Add(layer.name, layer.id + " value " + layer.value + " valid " + SortingLayer.IsValid(layer.id) +
                                       " by name " + SortingLayer.NameToID(layer.name) + "/" + SortingLayer.GetLayerValueFromName(layer.name));
            report.Add("unknown", SortingLayer.IsValid(99) + " " + SortingLayer.GetLayerValueFromID(99) + " " +
                                  SortingLayer.NameToID("Nowhere") + " " + SortingLayer.GetLayerValueFromName("Nowhere"));
            return report.ToString();
        }
    }
}
