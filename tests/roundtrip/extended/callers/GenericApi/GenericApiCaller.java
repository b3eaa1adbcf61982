// Compiles only against GenericApi's generic signatures and nested
// classes: raw types would make the loop over List<Integer>, the String
// results and the Pair fields fail to compile (and -Werror turns unchecked
// conversions into errors as well).
import java.util.Arrays;
import java.util.List;
import java.util.Map;

public class GenericApiCaller {
    public static void main(String[] args) {
        GenericApi<String, Integer> api = new GenericApi<>();
        api.put("b", 2);
        api.put("a", 1);
        api.put("b", 3);
        int sum = 0;
        for (int v : api.get("b"))
            sum += v;
        Map<String, List<Integer>> map = api.asMap();
        String first = map.keySet().iterator().next();
        List<String> names = GenericApi.listOf("x", "y");
        String biggest = GenericApi.max(Arrays.asList("p", "r", "q"));
        GenericApi.Pair<String, Integer> pair = new GenericApi.Pair<>("k", 7);
        int second = pair.second;
        String key = pair.withSecond(2.5).first();
        double half = pair.withSecond(2.5).second / 2;
        List<Integer> tens = api.mapValues("b", new GenericApi.Mapper<Integer, Integer>() {
            public Integer apply(Integer x) {
                return x * 10;
            }
        });
        int total = tens.get(0) + tens.get(1);
        System.out.println(sum + " " + first + " " + names + " " + biggest + " " + second + " " + key + " "
                + half + " " + total);
    }
}
