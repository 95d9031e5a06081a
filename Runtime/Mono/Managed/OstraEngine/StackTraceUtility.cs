using System;
using System.Diagnostics;
using System.Text;

namespace OstraEngine
{
    // Turns the runtime's exception text into the engine's console form:
    // "Namespace.Class:Method (Arguments) (at path/File.cs:line)", one frame per line.
    public class StackTraceUtility
    {
        static string projectFolder = "";

        static void SetProjectFolder(string folder) { projectFolder = folder ?? ""; }

        public static string ExtractStackTrace()
        {
            return PostprocessStacktrace(new StackTrace(1, true).ToString(), true);
        }

        internal static void ExtractStringFromExceptionInternal(object exceptionObject, out string message, out string stackTrace)
        {
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with a non-exception");
            StringBuilder trace = new StringBuilder();
            message = exception.GetType().Name + (string.IsNullOrEmpty(exception.Message) ? "" : ": " + exception.Message);
            for (Exception current = exception; current != null; current = current.InnerException)
            {
                if (current != exception)
                    trace.Append("Rethrow as " + current.GetType().Name + ": " + current.Message + "\n");
                if (current.StackTrace != null)
                    trace.Append(current.StackTrace).Append('\n');
            }
            stackTrace = trace.ToString();
        }

        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return string.Empty;
            StringBuilder result = new StringBuilder(oldString.Length);
            foreach (string raw in oldString.Split('\n'))
            {
                string line = raw.Trim();
                if (line.Length == 0)
                    continue;
                if (line.StartsWith("at "))
                    line = line.Substring(3);
                if (stripEngineInternalInformation && line.StartsWith("OstraEngine.StackTraceUtility:"))
                    continue;
                line = line.Replace("[0x00000] ", "");
                int wrapper = line.IndexOf(" [0x");
                int inFile = line.IndexOf(" in ");
                string location = "";
                if (inFile >= 0)
                {
                    location = line.Substring(inFile + 4);
                    line = line.Substring(0, inFile);
                }
                if (wrapper >= 0 && wrapper < line.Length)
                    line = line.Substring(0, wrapper);
                int paren = line.IndexOf(" (");
                string method = paren >= 0 ? line.Substring(0, paren) : line;
                string arguments = paren >= 0 ? line.Substring(paren) : "";
                int dot = method.LastIndexOf('.');
                if (dot > 0)
                    method = method.Substring(0, dot) + ":" + method.Substring(dot + 1);
                result.Append(method).Append(arguments);
                // Without debug symbols the runtime names a module ID instead of a file: no location then.
                if (location.Length > 0 && !location.StartsWith("<"))
                {
                    if (projectFolder.Length > 0 && location.StartsWith(projectFolder))
                        location = location.Substring(projectFolder.Length);
                    result.Append(" (at ").Append(location).Append(")");
                }
                result.Append('\n');
            }
            return result.ToString();
        }
    }
}
